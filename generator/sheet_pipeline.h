// The headless fast path: the sheet painted and encoded at the same time.
#pragma once

#include <cstdint>
#include <vector>

#include "generator/sheet_generator.h"
#include "platform/output_stream.h"
#include "platform/png_writer.h"

namespace treesheet {

// Writes the same PNG bytes as GenerateSheet followed by WritePng, sooner.
// A cell's draws depend only on its style, so a quick first pass walks the
// random sequence cell by cell, drawing just the styles and jumping over the
// rest. Knowing where each cell's draws start, a worker then paints the cells
// band by band of cell rows while the encoder takes each finished, keyed-out
// row. Nothing is presented. random ends where the plain run leaves it.
SaveResult WriteSheetPng(const SheetSettings& settings, std::uint32_t seed, RandomSource& random, int level,
                         OutputStream& out, std::vector<CellRecord>* cells = nullptr);

}  // namespace treesheet
