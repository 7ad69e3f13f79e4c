// The C interface: a handle of settings kept as command-line words, painting
// into the caller's RGBA rows, and every failure a code with its message.
#include "treesheet.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "base/status.h"
#include "atlas/atlas_formats.h"
#include "base/text.h"
#include "library/settings_all.h"
#include "library/settings_words.h"
#include "library/written_sheet.h"
#include "output/output_stream.h"
#include "output/output_target.h"

// Gives C callers a handle whose settings stay as words and are parsed again into run options
// whenever a call needs them. Size calls read the words and measure, while painting calls read
// them, paint into an image of the library's own and copy it into the caller's rows only once the
// sizes agree. The atlas call paints as well, but hands back the description as JSON text. Work
// that may throw runs inside Guarded, and outcomes pass through Finish, which leaves the message
// on the handle for ts_last_error. Since even calls taking a const handle rewrite that message,
// two calls must not use one handle at the same time.
struct ts_settings {
    treesheet::SettingsWords words;
    // The last failure's message: painting calls take a const handle.
    mutable std::string lastError;
};

namespace {

using treesheet::Status;
using treesheet::StatusCode;

// The library's codes are the program's failure kinds, value for value.
static_assert(TS_CANNOT_CREATE == static_cast<int>(StatusCode::kCannotCreate));
// Finish casts a StatusCode straight to int and ts_status_text casts an int back, so a value that
// differed between the two lists would report the wrong failure.
static_assert(TS_NO_MEMORY == static_cast<int>(StatusCode::kNoMemory));
static_assert(TS_INTERNAL == static_cast<int>(StatusCode::kInternal));
static_assert(TS_BAD_VALUE == static_cast<int>(StatusCode::kBadValue));
static_assert(TS_BAD_REQUEST == static_cast<int>(StatusCode::kBadRequest));
static_assert(TS_BAD_INPUT == static_cast<int>(StatusCode::kBadInput));
static_assert(TS_TOO_LARGE == static_cast<int>(StatusCode::kTooLarge));
static_assert(TS_NO_WINDOW == static_cast<int>(StatusCode::kNoWindow));
// Sitting just past TS_NO_WINDOW keeps this code clear of the program's range, which
// ts_status_text tests before it casts.
static_assert(TS_NOT_A_SETTING == TS_NO_WINDOW + 1, "the library's own codes follow the program's");

// Records the outcome on the handle and returns its code.
int Finish(const ts_settings* settings, const Status& status, int code) {
    // Success clears the message, so an old failure is not read as the outcome of a later call. A
    // null handle has nowhere to keep one and still gets its code back.
    if (settings != nullptr) settings->lastError = status.ok() ? "" : treesheet::ShownLine(status.Message());
    return code;
}
// For outcomes whose code is the status's own; the longer form serves codes that StatusCode lacks,
// such as TS_NOT_A_SETTING.
int Finish(const ts_settings* settings, const Status& status) {
    return Finish(settings, status, static_cast<int>(status.code()));
}

// The kBadRequest here only carries the message to Finish; the caller receives
// TS_INVALID_ARGUMENT.
int InvalidArgument(const ts_settings* settings, const char* what) {
    return Finish(settings, Status::Said(StatusCode::kBadRequest, what), TS_INVALID_ARGUMENT);
}

// Runs a call, turning what C++ throws into a code: C callers see no exception.
template <class Call>
int Guarded(const ts_settings* settings, Call call) {
    // The order of the handlers matters: bad_alloc and system_error both derive from
    // std::exception, so the general handler placed first would swallow them and report kInternal.
    try {
        return call();
    } catch (const std::bad_alloc&) {
        return Finish(settings, Status{StatusCode::kNoMemory, ""});
    } catch (const std::system_error& error) {
        return Finish(settings, Status::Said(StatusCode::kResource, treesheet::OneLine(error.code().message())));
    } catch (const std::exception& error) {
        return Finish(settings, Status::Said(StatusCode::kInternal, treesheet::OneLine(error.what())));
    }
}

// Copies 0xAARRGGBB pixels into RGBA bytes, row by row, stride bytes apart.
void CopyRows(const treesheet::RgbaImage& image, std::uint8_t* rgba, std::size_t stride) {
    for (int y = 0; y < image.height; ++y) {
        const std::uint32_t* from = image.Row(y);
        // The row number is widened before it is multiplied, so the offset is not worked out in
        // int. Bytes between the end of a row and the next stride are left as the caller had them.
        std::uint8_t* to = rgba + static_cast<std::size_t>(y) * stride;
        for (int x = 0; x < image.width; ++x, to += 4) {
            // For example, 0x80FF4020 is stored as the bytes FF 40 20 80: red, green, blue, then
            // alpha. Shifting rather than copying memory makes the result the same on machines of
            // either byte order.
            const std::uint32_t pixel = from[x];
            to[0] = static_cast<std::uint8_t>(pixel >> 16);
            to[1] = static_cast<std::uint8_t>(pixel >> 8);
            to[2] = static_cast<std::uint8_t>(pixel);
            to[3] = static_cast<std::uint8_t>(pixel >> 24);
        }
    }
}

// Whether rows stride bytes apart, the last of them rowBytes long, all lie
// within memory from rgba on: a stride so large that an offset wraps round
// would write before the buffer.
bool RowsFitMemory(const std::uint8_t* rgba, std::size_t stride, std::size_t rowBytes, std::size_t rows) {
    constexpr std::size_t kLargest = std::numeric_limits<std::size_t>::max();
    // This is (rows - 1) * stride + rowBytes <= kLargest, rearranged so that the test cannot
    // overflow. With a 32-bit size_t, 101 rows of 400 bytes allow a stride up to 42949668; one
    // more gives 4294967300, past the largest value 4294967295. The rows > 1 test also keeps the
    // division from being by zero.
    if (rows > 1 && stride > (kLargest - rowBytes) / (rows - 1)) return false;
    // With a single row the stride drops out and the span is just rowBytes.
    const std::size_t span = (rows - 1) * stride + rowBytes;
    // The address is taken from the largest value instead of being added to the span, since that
    // sum could itself wrap.
    return span <= std::numeric_limits<std::uintptr_t>::max() - reinterpret_cast<std::uintptr_t>(rgba);
}

// Paints what options write; with square given, only that square of the
// written row of squares (a tree's frame), one cell's edge each way.
int Paint(const ts_settings* settings, const treesheet::RunOptions& options, std::uint32_t seed, std::uint8_t* rgba,
          std::size_t stride, int square = -1) {
    // The size is worked out from the options alone, so a bad buffer or stride is refused before
    // any painting is done.
    const std::int32_t edge = treesheet::CellEdge(options.settings);
    const treesheet::SheetExtent size =
        square >= 0 ? treesheet::SheetExtent{edge, edge} : treesheet::WrittenSheetSize(options);
    if (rgba == nullptr) return InvalidArgument(settings, "no buffer to paint into");
    const auto rowBytes = static_cast<std::size_t>(size.width) * 4;
    // A longer stride is fine, for a caller painting into part of a wider image; a shorter one
    // would make rows overlap.
    if (stride < rowBytes) {
        return InvalidArgument(settings, ("a row stride of " + std::to_string(stride) + " bytes is short of the " +
                                          std::to_string(size.width * 4) + " a row of " + std::to_string(size.width) +
                                          " pixels takes")
                                             .c_str());
    }
    if (!RowsFitMemory(rgba, stride, rowBytes, static_cast<std::size_t>(size.height))) {
        return InvalidArgument(settings, ("a row stride of " + std::to_string(stride) + " bytes puts the last of " +
                                          std::to_string(size.height) +
                                          " rows beyond the end of memory; give the bytes from one row of the "
                                          "buffer to the next, at least " +
                                          std::to_string(rowBytes) + " (a row of " + std::to_string(size.width) +
                                          " pixels)")
                                             .c_str());
    }
    treesheet::WrittenSheet written;
    // Only the image is used here; ts_atlas_json, which needs the description, passes true instead
    // of false. Nothing has touched the caller's buffer yet, so a refusal leaves it as it was.
    if (Status painted = treesheet::PaintWrittenSheet(options, seed, false, written); !painted) {
        return Finish(settings, painted);
    }
    if (square >= 0) {
        // The row's squares lie side by side from the left.
        if (written.image.height != edge || written.image.width < (square + 1) * edge) {
            return Finish(settings, Status{StatusCode::kInternal, "the painted row is not the size the settings give"});
        }
        treesheet::RgbaImage one(edge, edge);
        for (int y = 0; y < edge; ++y) {
            // With an edge of 48, square 2 takes pixels 96 to 143 of each row, which is why the
            // row had to be at least 144 wide.
            const std::uint32_t* from = written.image.Row(y) + static_cast<std::size_t>(square) * edge;
            std::copy(from, from + edge, one.Row(y));
        }
        // From here on the image is the single square, so the size check below serves both ways of
        // painting.
        written.image = std::move(one);
    }
    // CopyRows goes by the image's own width and height, while the buffer was checked against
    // size. Were the two to differ, it could write past the rows the caller provided.
    if (written.image.width != size.width || written.image.height != size.height) {
        return Finish(settings, Status{StatusCode::kInternal, "the painted sheet is not the size the settings give"});
    }
    CopyRows(written.image, rgba, stride);
    return Finish(settings, Status::Ok());
}

// One tree of the handle's sheet in its square: as it stands, or (variant
// not null) in that state at that frame.
int PaintOneTree(const ts_settings* settings, std::uint32_t seed, int column, int row, const char* variant, int frame,
                 std::uint8_t* rgba, std::size_t stride) {
    treesheet::RunOptions options;
    if (Status read = settings->words.Read(options); !read) return Finish(settings, read);
    treesheet::RunOptions tree;
    // This runs for a variant too, so a refusal of the column or row comes before one of the
    // variant or frame.
    if (Status made = treesheet::OneTreeOptions(options, seed, column, row, tree); !made) return Finish(settings, made);
    // Leaving out the square keeps it at -1, and Paint then takes the whole of what the one-tree
    // options write.
    if (variant == nullptr) return Paint(settings, tree, seed, rgba, stride);
    int square = 0;
    // Starts from the handle's full options again and also yields the square, which tells Paint
    // which part of the painted row to keep.
    if (Status made = treesheet::VariantTreeOptions(options, variant, frame, tree, square); !made) {
        return Finish(settings, made);
    }
    return Paint(settings, tree, seed, rgba, stride, square);
}

}  // namespace

extern "C" {

// Running out of memory gives null instead of an exception crossing into C. The calls that take a
// handle accept that null: most answer TS_INVALID_ARGUMENT, and freeing it does nothing.
ts_settings* ts_settings_new(void) { return new (std::nothrow) ts_settings; }

// Text obtained from ts_last_error belongs to the handle and goes with it.
void ts_settings_free(ts_settings* settings) { delete settings; }

int ts_settings_set(ts_settings* settings, const char* name, const char* value) {
    if (settings == nullptr) return TS_INVALID_ARGUMENT;
    if (name == nullptr) return InvalidArgument(settings, "no option name");
    return Guarded(settings, [&] {
        bool runOption = false;
        // The name and value are copied into the handle, so the caller may release them
        // afterwards. A refused option leaves the earlier settings in place, because Set changes a
        // copy and keeps it only at the end.
        const Status set = settings->words.Set(name, value, runOption);
        // An option of the run, not of the sheet, has a code of its own.
        return runOption ? Finish(settings, set, TS_NOT_A_SETTING) : Finish(settings, set);
    });
}

int tsw_settings_set_all(ts_settings* settings, const char* const* names, const char* const* values, size_t count,
                         size_t* refused) {
    if (settings == nullptr) return TS_INVALID_ARGUMENT;
    // The arrays may be null when count is zero. Such a call still reads the settings already held
    // together, so it can be refused.
    if (refused == nullptr || (count > 0 && (names == nullptr || values == nullptr))) {
        return InvalidArgument(settings, "no names, values or place for the refused one");
    }
    *refused = count;
    // The refused index already holds count, and SetAll writes it only on a refusal, so count is
    // also what the caller finds after success.
    return Guarded(settings, [&] {
        std::vector<treesheet::SettingsWords::Setting> given;
        for (std::size_t i = 0; i < count; ++i) {
            // A null name is caught before SetAll runs, so the handle keeps its settings. A null
            // value is let through, as it means the default.
            if (names[i] == nullptr) {
                *refused = i;
                return InvalidArgument(settings, "no option name");
            }
            given.push_back({names[i], values[i]});
        }
        bool runOption = false;
        const Status set = settings->words.SetAll(given, *refused, runOption);
        return runOption ? Finish(settings, set, TS_NOT_A_SETTING) : Finish(settings, set);
    });
}

int ts_sheet_size(const ts_settings* settings, int* width, int* height) {
    if (settings == nullptr) return TS_INVALID_ARGUMENT;
    if (width == nullptr || height == nullptr) return InvalidArgument(settings, "no place for the size");
    return Guarded(settings, [&] {
        treesheet::RunOptions options;
        // A combination that ts_settings_set let pass, because another option might still have
        // lifted the refusal, is refused here once the set is read whole.
        if (Status read = settings->words.Read(options); !read) return Finish(settings, read);
        const treesheet::SheetExtent size = treesheet::WrittenSheetSize(options);
        *width = static_cast<int>(size.width);
        *height = static_cast<int>(size.height);
        return Finish(settings, Status::Ok());
    });
}

int ts_paint_sheet(const ts_settings* settings, uint32_t seed, uint8_t* rgba, size_t stride) {
    if (settings == nullptr) return TS_INVALID_ARGUMENT;
    return Guarded(settings, [&] {
        treesheet::RunOptions options;
        // The settings are read before Paint looks at the buffer, so with both at fault the
        // message is about the settings.
        if (Status read = settings->words.Read(options); !read) return Finish(settings, read);
        return Paint(settings, options, seed, rgba, stride);
    });
}

int ts_tree_size(const ts_settings* settings, int* width, int* height) {
    if (settings == nullptr) return TS_INVALID_ARGUMENT;
    if (width == nullptr || height == nullptr) return InvalidArgument(settings, "no place for the size");
    return Guarded(settings, [&] {
        treesheet::RunOptions options;
        if (Status read = settings->words.Read(options); !read) return Finish(settings, read);
        *width = *height = treesheet::CellEdge(options.settings);
        return Finish(settings, Status::Ok());
    });
}

int ts_paint_tree(const ts_settings* settings, uint32_t seed, int column, int row, uint8_t* rgba, size_t stride) {
    if (settings == nullptr) return TS_INVALID_ARGUMENT;
    // The null variant asks for the tree as it stands; the frame of 0 is not looked at on that
    // path.
    return Guarded(settings, [&] { return PaintOneTree(settings, seed, column, row, nullptr, 0, rgba, stride); });
}

int ts_paint_tree_variant(const ts_settings* settings, uint32_t seed, int column, int row, const char* variant,
                          int frame, uint8_t* rgba, size_t stride) {
    if (settings == nullptr) return TS_INVALID_ARGUMENT;
    // Refused here because PaintOneTree takes a null variant to mean the plain tree, and would
    // paint that and report success.
    if (variant == nullptr) return InvalidArgument(settings, "no variant name");
    return Guarded(settings, [&] { return PaintOneTree(settings, seed, column, row, variant, frame, rgba, stride); });
}

int ts_atlas_json(const ts_settings* settings, uint32_t seed, const char* image_name, char* json, size_t capacity,
                  size_t* length) {
    if (settings == nullptr) return TS_INVALID_ARGUMENT;
    if (image_name == nullptr || length == nullptr) {
        return InvalidArgument(settings, "no image name or no place for the length");
    }
    // A null buffer with a capacity of zero is allowed: it is how a caller asks for the length
    // alone.
    if (json == nullptr && capacity > 0) return InvalidArgument(settings, "no buffer for the atlas");
    return Guarded(settings, [&] {
        treesheet::RunOptions options;
        if (Status read = settings->words.Read(options); !read) return Finish(settings, read);
        treesheet::WrittenSheet written;
        // The sheet is painted on each call, including one that only asks for the length, because
        // the description comes out of the painting.
        if (Status painted = treesheet::PaintWrittenSheet(options, seed, true, written); !painted) {
            return Finish(settings, painted);
        }
        // Named and signed as the program's run names and signs it.
        treesheet::SheetDescription& sheet = written.description;
        sheet.image = image_name;
        sheet.shadowBaked = treesheet::InTheSheet(options.layers.shadow);
        if (!options.styleFile.empty()) {
            sheet.styleFile = treesheet::NameOf(options.styleFile);
            sheet.styleHash = options.styleHash;
        }
        // The text is built in memory first, so its length is known before the caller's buffer is
        // written.
        treesheet::MemoryStream text;
        if (Status wrote = treesheet::WriteAtlas(treesheet::AtlasFormat::kJsonHash, sheet, TREESHEET_VERSION, text);
            !wrote) {
            return Finish(settings, wrote);
        }
        *length = text.buffer.size();
        // The length leaves out the terminating zero, so 1000 bytes of text are refused at a
        // capacity of 1000 and fit at 1001. The length is set even when this refuses, so the
        // caller can allocate one byte more than it and call again.
        if (capacity <= text.buffer.size()) {
            return InvalidArgument(settings, ("the atlas takes " + std::to_string(text.buffer.size() + 1) +
                                              " bytes with its terminating zero; the buffer holds " +
                                              std::to_string(capacity))
                                                 .c_str());
        }
        // The buffer cannot be null here: the capacity exceeds the text's size, so it is above
        // zero, and null with such a capacity was refused earlier.
        std::memcpy(json, text.buffer.data(), text.buffer.size());
        json[text.buffer.size()] = '\0';
        return Finish(settings, Status::Ok());
    });
}

const char* ts_status_text(int status) {
    // The library's own codes have no StatusCode, so they are answered before the range test and
    // the cast.
    switch (status) {
        case TS_NOT_A_SETTING: return "not a sheet setting";
        case TS_INVALID_ARGUMENT: return "invalid argument";
        default: break;
    }
    if (status < TS_OK || status > TS_NO_WINDOW) return "unknown status";
    return treesheet::StatusCodeText(static_cast<StatusCode>(status));
}

// The pointer leads into the handle's own string, which the next call that records an outcome
// rewrites, so copy the text if it must last longer. After a success it is empty.
const char* ts_last_error(const ts_settings* settings) {
    return settings == nullptr ? "no settings handle" : settings->lastError.c_str();
}

}  // extern "C"
