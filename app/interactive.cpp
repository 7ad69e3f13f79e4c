// The window's loop: events are read every few milliseconds while sheets are
// painted on other threads (the newest asked-for sheet wins), so the window
// never stops answering; picked trees are framed in the view only.
#include "app/interactive.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <future>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/option_table.h"
#include "app/report.h"
#include "app/run.h"
#include "app/selectors.h"
#include "app/sheet_outputs.h"
#include "base/limits.h"
#include "base/text.h"
#include "display/window.h"
#include "generator/sheet_plan.h"
#include "sheet/sheet_painter.h"
#include "sheet/preview_frames.h"
#include "sheet/square_sheet.h"
#include "platform/clock.h"
#include "platform/process_paths.h"
#include "platform/quiet_standard_error.h"

namespace treesheet {

namespace {

// The cell sizes + and - step through.
constexpr float kCellSizes[] = {8, 12, 16, 24, 32, 40, 48, 64, 80, 96, 128, 160, 192, 256};
constexpr int kEventWaitMs = 10;
constexpr std::uint32_t kFrameColour = 0xFFFFD700u;  // gold: seen on green, brown and the key colour
constexpr int kFrameWidth = 2;

constexpr const char* kKeyHelp =
    "treesheet --interactive keys:\n"
    "  Space, N     a new random seed\n"
    "  Backspace    back to the previous seed\n"
    "  P, L, S, B   cycle the palette, layout, size class, blob shape (random, then each)\n"
    "  K            cycle the look (default, pixel)\n"
    "  E            cycle the species (each in turn, then random)\n"
    "  V            cycle the variant shown (the trees as they stand, then each state)\n"
    "  +, -         a larger or smaller cell size\n"
    "  Z            cycle the zoom\n"
    "  click        pick a tree, or drop it again\n"
    "  Ctrl+S, Enter  write the picked trees (the whole sheet when none) and print the command\n"
    "  H            this list\n"
    "  Escape       quit\n";

// A sheet being painted, and what it was painted from: the trees as they
// stand, or every tree in one state.
struct Painted {
    SheetSettings settings;
    std::uint32_t seed = 0;
    std::optional<TreeState> variant;
    RgbaImage image;
    std::vector<CellRecord> cells;
    Status status;
};

Painted Paint(SheetSettings settings, std::uint32_t seed, std::optional<TreeState> variant) {
    Painted painted{std::move(settings), seed, variant, {}, {}, {}};
    const SheetPlan plan = PlanSheet(painted.settings, seed);
    if (!variant) {
        painted.status = PaintSheetOnTwoThreads(painted.settings, plan, painted.image, painted.cells);
        return painted;
    }
    // Each tree in the state, its first frame, painted as a square and put
    // back where it stands: the sheet --variants of that state writes, as
    // the sheet would hold it.
    const auto shared = std::make_shared<const SheetPlan>(plan);
    std::vector<TreeSource> trees;
    for (std::int32_t row = 0; row < plan.rows; ++row) {
        for (std::int32_t column = 0; column < plan.columns; ++column) trees.push_back({shared, column, row});
    }
    SquareSheet squares;
    painted.status = PaintSquareSheet(painted.settings, trees, 1, 0.0, plan.columns, squares, 0, {},
                                      {TreeVariant{*variant, 0, 1}});
    if (!painted.status) return painted;
    painted.image = std::move(PreviewFrames(squares, painted.settings, false, plan.columns, 0, {}).front());
    // Shown on the key colour, as the sheet painted in place is.
    for (std::uint32_t& pixel : painted.image.pixels) {
        if (pixel == 0) pixel = 0xFF000000u | kKeyColour;
    }
    painted.cells = std::move(squares.trees);
    return painted;
}

// The next variant shown: none (the trees as they stand), then each state
// of the table, then none again.
std::optional<TreeState> NextVariant(std::optional<TreeState> variant) {
    const auto table = VariantTable();
    if (!variant) return table.front().state;
    const auto next = static_cast<std::size_t>(*variant) + 1;
    if (next >= table.size()) return std::nullopt;
    return table[next].state;
}

// The next value of a selector: random, then each value in turn.
std::int32_t NextChoice(std::int32_t choice, std::int32_t count) {
    if (choice < 0 || choice >= count) return 0;
    return choice + 1 < count ? choice + 1 : -1;
}

// The style with its next species: each species in turn, then random (the
// style the run began with when it draws species, else every species),
// then the first again.
TreeStyle NextSpecies(const TreeStyle& style, const TreeStyle& started) {
    TreeStyle next = style;
    const auto kinds = SpeciesTable();
    if (style.randomSpecies.size() != 1) {
        next.randomSpecies = {kinds.front().species};
        return next;
    }
    std::size_t at = 0;
    while (at < kinds.size() && kinds[at].species != style.randomSpecies.front()) ++at;
    if (at + 1 < kinds.size()) {
        next.randomSpecies = {kinds[at + 1].species};
    } else if (started.randomSpecies.size() > 1) {
        next.randomSpecies = started.randomSpecies;
    } else {
        next.randomSpecies.clear();
        for (const SpeciesEntry& entry : kinds) next.randomSpecies.push_back(entry.species);
    }
    return next;
}

class Session {
public:
    Session(const RunOptions& options, Window& window)
        : options_(options), window_(window), settings_(options.settings), zoom_(options.zoom) {
        // Every selector that keeps the circle spelled one way, so that equal
        // settings are the ones that paint the same trees.
        settings_.blobShapeChoice = BlobShapeFor(ResolveBlobShape(settings_.blobShapeChoice)).selectorValue;
        random_.seed(static_cast<std::mt19937::result_type>(MillisecondsSinceBoot()) ^ 0x7265u);
        seed_ = options.seed ? *options.seed : static_cast<std::uint32_t>(random_());
    }

    ExitStatus Loop() {
        RequestSheet();
        UpdateTitle();
        for (;;) {
            if (pending_.valid() && pending_.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
                Painted painted = pending_.get();
                if (!painted.status) return Report(painted.status.Within("cannot paint the sheet"));
                // A sheet asked for meanwhile replaces it before it is shown.
                if (wanted_) {
                    pending_ = std::async(std::launch::async, Paint, wanted_->settings, wanted_->seed, wanted_->variant);
                    wanted_.reset();
                } else {
                    shown_ = std::move(painted);
                    Show();
                }
            }
            const auto event = window_.NextEvent(kEventWaitMs);
            if (!event) continue;
            switch (event->kind) {
                case WindowEvent::Kind::Close: return Quit();
                case WindowEvent::Kind::Expose: Show(); break;
                case WindowEvent::Kind::Click: Pick(event->x, event->y); break;
                case WindowEvent::Kind::Key:
                    if (std::optional<ExitStatus> done = Key(*event)) return *done;
                    break;
            }
        }
    }

private:
    ExitStatus Quit() {
        if (pending_.valid()) pending_.wait();
        return ExitStatus::kDone;
    }

    std::optional<ExitStatus> Key(const WindowEvent& event) {
        const bool control = (event.modifiers & TREESHEET_MOD_CTRL) != 0;
        switch (event.key) {
            case TREESHEET_KEY_ESCAPE: return Quit();
            case TREESHEET_KEY_SPACE:
            case 'n':
                history_.push_back(seed_);
                seed_ = static_cast<std::uint32_t>(random_());
                break;
            case TREESHEET_KEY_BACKSPACE:
                if (history_.empty()) return std::nullopt;
                seed_ = history_.back();
                history_.pop_back();
                break;
            case 'p':
                settings_.paletteChoice =
                    NextChoice(settings_.paletteChoice, static_cast<std::int32_t>(settings_.Style().palettes.size()));
                break;
            case 'l':
                settings_.crownLayoutChoice =
                    NextChoice(settings_.crownLayoutChoice, static_cast<std::int32_t>(LayoutTable().size()));
                break;
            case 's':
                if (control) {
                    Save();
                    return std::nullopt;
                }
                settings_.crownSizeChoice =
                    NextChoice(settings_.crownSizeChoice, static_cast<std::int32_t>(SizeClassTable().size()));
                break;
            case 'b': {
                // Circle, ellipse, tilted: the shapes have no random choice.
                const auto shapes = BlobShapeTable();
                const BlobShape current = ResolveBlobShape(settings_.blobShapeChoice);
                std::size_t at = 0;
                while (at < shapes.size() && shapes[at].shape != current) ++at;
                settings_.blobShapeChoice = shapes[(at + 1) % shapes.size()].selectorValue;
                break;
            }
            case 'k': {
                const auto looks = LookTable();
                std::size_t at = 0;
                while (at < looks.size() && looks[at].look != settings_.Style().look) ++at;
                TreeStyle style = settings_.Style();
                style.look = looks[(at + 1) % looks.size()].look;
                settings_.style = std::make_shared<const TreeStyle>(std::move(style));
                if (VariantPainterOf(style.look) == nullptr) variant_.reset();
                break;
            }
            case 'e':
                settings_.style = std::make_shared<const TreeStyle>(NextSpecies(settings_.Style(), options_.settings.Style()));
                break;
            case 'v':
                // The same trees in another state: the picks stay, a look
                // that paints no variants shows none.
                if (VariantPainterOf(settings_.Style().look) == nullptr) return std::nullopt;
                variant_ = NextVariant(variant_);
                RequestSheet();
                UpdateTitle();
                return std::nullopt;
            case TREESHEET_KEY_PLUS:
            case TREESHEET_KEY_MINUS: {
                const auto sizes = std::span(kCellSizes);
                auto at = std::lower_bound(sizes.begin(), sizes.end(), settings_.cellSize);
                if (event.key == TREESHEET_KEY_PLUS) {
                    if (at != sizes.end() && *at == settings_.cellSize) ++at;
                    if (at == sizes.end()) return std::nullopt;
                } else {
                    if (at == sizes.begin()) return std::nullopt;
                    --at;
                }
                settings_.cellSize = *at;
                break;
            }
            case 'z':
                zoom_ = zoom_ % kMaxZoom + 1;
                window_.Resize(settings_.sheetWidth, settings_.sheetHeight, zoom_);
                UpdateTitle();
                Show();
                return std::nullopt;
            case 'h':
                std::fputs(kKeyHelp, stdout);
                std::fflush(stdout);
                return std::nullopt;
            case TREESHEET_KEY_RETURN:
                Save();
                return std::nullopt;
            default:
                return std::nullopt;
        }
        DropPicksOfOtherSettings();
        RequestSheet();
        UpdateTitle();
        return std::nullopt;
    }

    void RequestSheet() {
        if (pending_.valid()) {
            wanted_ = Wanted{settings_, seed_, variant_};
        } else {
            pending_ = std::async(std::launch::async, Paint, settings_, seed_, variant_);
        }
    }

    // Picks the tree under the click in the sheet shown, or drops it again.
    void Pick(int x, int y) {
        // A sheet of settings no longer in force (the new one is still being
        // painted) takes no picks: they would be dropped as soon as made.
        // The variant shown does not matter: a tree in any state is the same tree.
        if (!shown_ || shown_->settings != settings_) return;
        const SheetSettings& settings = shown_->settings;
        const std::int32_t edge = CellEdge(settings);
        std::optional<std::pair<std::int32_t, std::int32_t>> hit;
        for (const CellRecord& cell : shown_->cells) {
            if (x >= cell.frame.left && x < cell.frame.left + edge && y >= cell.frame.top && y < cell.frame.top + edge) {
                hit = {cell.column, cell.row};
            }
        }
        if (!hit) return;
        picksSettings_ = settings;
        const TreeRecipe recipe{shown_->seed, hit->first, hit->second};
        const auto found = std::find(picks_.begin(), picks_.end(), recipe);
        if (found != picks_.end()) {
            picks_.erase(found);
        } else {
            picks_.push_back(recipe);
        }
        UpdateTitle();
        Show();
    }

    // Picked trees share their sheet's settings, since one command must make
    // them all again: the key that changes the settings drops them, with a
    // note, so the title, the frames shown and what Ctrl+S writes agree. A
    // new seed keeps them, as each pick carries its own seed.
    void DropPicksOfOtherSettings() {
        if (picks_.empty() || picksSettings_ == settings_) return;
        std::printf("%s\n",
                    ProgramLine("the settings changed; " + std::to_string(picks_.size()) + " picked trees dropped")
                        .c_str());
        std::fflush(stdout);
        picks_.clear();
    }

    // The sheet shown, picked trees framed; nothing of the frames reaches a file.
    void Show() {
        if (!shown_) return;
        view_ = shown_->image.pixels;
        const SheetSettings& settings = shown_->settings;
        const std::int32_t edge = CellEdge(settings);
        if (!picks_.empty() && picksSettings_ == settings) {
            for (const TreeRecipe& pick : picks_) {
                if (pick.seed != shown_->seed) continue;
                const CellFrame cell = MakeCellFrame(settings, pick.column, pick.row);
                const int right = std::min(cell.left + edge, settings.sheetWidth);
                const int bottom = std::min(cell.top + edge, settings.sheetHeight);
                for (int y = cell.top; y < bottom; ++y) {
                    for (int x = cell.left; x < right; ++x) {
                        const bool border = x - cell.left < kFrameWidth || right - 1 - x < kFrameWidth ||
                                            y - cell.top < kFrameWidth || bottom - 1 - y < kFrameWidth;
                        if (border) view_[static_cast<std::size_t>(y) * settings.sheetWidth + x] = kFrameColour;
                    }
                }
            }
        }
        window_.Show(view_.data(), settings.sheetWidth, settings.sheetHeight);
    }

    void UpdateTitle() {
        const std::string title =
            "treesheet - seed " + std::to_string(seed_) + " - palette " +
            PaletteSelector(settings_.Style()).Spell(settings_.paletteChoice) + " - layout " +
            LayoutSelector().Spell(settings_.crownLayoutChoice) + " - size " +
            SizeClassSelector().Spell(settings_.crownSizeChoice) + " - blob " +
            std::string(BlobShapeFor(ResolveBlobShape(settings_.blobShapeChoice)).name) + " - look " +
            std::string(LookName(settings_.Style().look)) + " - species " +
            (settings_.Style().randomSpecies.size() == 1 ? std::string(SpeciesName(settings_.Style().randomSpecies.front()))
                                                          : std::string(kRandomSpecies)) +
            (variant_ ? " - variant " + std::string(VariantFor(*variant_).name) : std::string()) + " - cell " +
            ShortestText(settings_.cellSize) + " - zoom " + std::to_string(zoom_) + " - " +
            std::to_string(picks_.size()) + " picked";
        window_.SetTitle(title);
    }

    // Writes what WindowSave gives and prints the command that writes the same files.
    void Save() {
        const RunOptions save = WindowSave(options_, settings_, seed_, picks_, picksSettings_, variant_);
        if (RunTreesheet(save) != ExitStatus::kDone) return;  // the one line is already on standard error
        std::printf("%s\n", ReproducingCommand(ExecutablePath(), save, save.seed.value_or(0)).c_str());
        std::fflush(stdout);
    }

    const RunOptions& options_;
    Window& window_;
    SheetSettings settings_;
    int zoom_;
    std::mt19937 random_;
    std::uint32_t seed_ = 0;
    std::vector<std::uint32_t> history_;
    std::vector<TreeRecipe> picks_;
    SheetSettings picksSettings_;
    std::future<Painted> pending_;
    std::optional<TreeState> variant_;
    struct Wanted {
        SheetSettings settings;
        std::uint32_t seed;
        std::optional<TreeState> variant;
    };
    std::optional<Wanted> wanted_;
    std::optional<Painted> shown_;
    std::vector<std::uint32_t> view_;
};

}  // namespace

RunOptions WindowSave(const RunOptions& options, const SheetSettings& settings, std::uint32_t seed,
                      const std::vector<TreeRecipe>& picks, const SheetSettings& picksSettings,
                      std::optional<TreeState> variant) {
    RunOptions save = options;
    save.interactive = false;
    save.headless = true;
    save.verbose = false;
    // The state shown is the one written; else the variants the line asked for.
    if (variant) {
        if (save.splitByVariant) {
            save = NamedVariant(save, *variant);
        } else {
            save.variants = {*variant};
        }
    }
    if (picks.empty()) {
        save.settings = settings;
        save.seed = seed;
        return save;
    }
    save.settings = picksSettings;
    save.seed.reset();
    save.trees = picks;
    save.treesFile.clear();
    // Rows of the sheet's own columns, as the command line makes them.
    const SquareGrid grid = GridOf(picks.size(), FramesPerTree(save), 0, 0, ColumnCount(picksSettings));
    save.treesColumns = grid.stillColumns;
    save.treesRows = grid.stillRows;
    return save;
}

ExitStatus RunInteractive(const RunOptions& options) {
    std::unique_ptr<Window> window;
    Status opened;
    {
        // The window system's libraries talk on standard error; the one line
        // below says what matters.
        QuietStandardError quiet;
        opened = Window::Open(options.settings.sheetWidth, options.settings.sheetHeight, options.zoom, kProgramName,
                              window);
    }
    if (!opened) {
        return Report(Status::Said(opened.code(), "--interactive: no window could be opened (" +
                                                      OneLine(opened.Message()) + "); there is nothing to interact with"));
    }
    Session session(options, *window);
    return session.Loop();
}

}  // namespace treesheet
