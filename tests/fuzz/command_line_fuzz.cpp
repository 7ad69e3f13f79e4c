// libFuzzer target for everything that reads the command line: the input is
// split at NUL bytes into arguments for the parser, and each argument is also
// fed to the number readers and the selectors on its own. Nothing may crash,
// leak or read out of bounds; every refusal must be one line.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/selectors.h"
#include "base/text.h"
#include "input/value_readers.h"
#include "tests/clean_line.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace treesheet;
    std::vector<std::string> args{"treesheet"};
    std::string current;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(data[i]);
        }
    }
    args.push_back(current);

    std::vector<const char*> argv;
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    const ParsedCommandLine parsed = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    if (!parsed.run && parsed.exitStatus == ExitStatus::kBadCommandLine &&
        (parsed.errorLine.empty() || !testing::IsOneCleanLine(parsed.errorLine))) {
        std::abort();  // a refusal is exactly one line, with nothing for the terminal to act on
    }

    for (std::size_t i = 1; i < args.size(); ++i) {
        std::int64_t integer = 0;
        if (ReadInteger(args[i], -5, 5, integer) && (integer < -5 || integer > 5)) std::abort();
        float real = 0;
        if (ReadReal(args[i], 1.0, 1024.0, real) && !(real >= 1.0f && real <= 1024.0f)) {
            std::abort();
        }
        std::int32_t value = 0;
        PaletteSelector(BuiltInStyle()).Read(args[i], value);
        if (!testing::IsOneCleanLine(Quoted(args[i]))) std::abort();
    }
    return 0;
}
