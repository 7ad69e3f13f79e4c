// libFuzzer target for the style and palette readers, the parsers of files a
// user brings: the first byte picks the reader, the rest is the file's text.
// Nothing may crash or leak; a style that reads must paint a planned cell
// whose draws end where the plan says.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "input/palette_file.h"
#include "input/style_file.h"
#include "generator/sheet_plan.h"
#include "generator/sheet_run.h"
#include "tests/clean_line.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace treesheet;
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 3) {
        case 0: {
            TreeStyle style;
            if (const Status problem = ParseStyle(text, "fuzz.toml", style); !problem) {
                if (problem.Message().empty() || !testing::IsOneCleanLine(problem.Message())) std::abort();
                return 0;
            }
            // A style that reads is one the painters can use.
            SheetSettings settings;
            settings.sheetWidth = 16;
            settings.sheetHeight = 16;
            settings.cellSize = 16.0f;
            settings.style = std::make_shared<const TreeStyle>(style);
            TreeStyle again;
            if (!ParseStyle(StyleToToml(style), "again.toml", again) || !(again == style)) std::abort();
            RgbaImage image(16, 16);
            DrawingSurface surface(image.pixels.data(), 16, 16);
            if (!PaintPlannedCell(surface, settings, PlanSheet(settings, 1), 0, 0)) std::abort();
            return 0;
        }
        case 1:
        case 2: {
            PaletteColours colours;
            const auto kind = data[0] % 3 == 1 ? PaletteFileKind::kGimp : PaletteFileKind::kHex;
            if (const Status problem = ParsePaletteText(kind, text, "fuzz", colours); !problem) {
                if (problem.Message().empty() || !testing::IsOneCleanLine(problem.Message())) std::abort();
                return 0;
            }
            if (colours.colours.empty()) std::abort();
            PaletteFromColours(colours);
            return 0;
        }
    }
    return 0;
}
