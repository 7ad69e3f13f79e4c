// Whether a stream is a terminal, and how wide it is.
#pragma once

namespace treesheet {

bool IsTerminal(int fd);

// The terminal's width in characters, or fallback when it does not say.
int TerminalColumns(int fd, int fallback);

}  // namespace treesheet
