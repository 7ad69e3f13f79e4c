// The headless fast path: the sheet painted and encoded at the same time.
#pragma once

#include <cstdint>
#include <vector>

#include "generator/sheet_generator.h"
#include "platform/output_stream.h"
#include "platform/png_writer.h"

namespace treesheet {

// Writes the same PNG bytes as GenerateSheet followed by WritePng, sooner:
// the run sequence is recorded (every draw in its order), then the cells are
// drawn band by band of cell rows on a worker thread while the encoder takes
// each finished, keyed-out row. Nothing is presented; there is no window.
SaveResult WriteSheetPng(const SheetSettings& settings, std::uint32_t seed, RandomSource& random, int level,
                         OutputStream& out, std::vector<CellRecord>* cells = nullptr);

}  // namespace treesheet
