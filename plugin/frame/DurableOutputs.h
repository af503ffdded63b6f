// A batch command's outputs are made durable before it says they are done.
#pragma once

namespace tessarin {

// Makes every file the command wrote durable in one pass. When a file cannot
// be made durable the command has failed: its status says so, the files are
// named in an alert, and the answer is false, so no success is announced.
bool CommandOutputsDurable();

}  // namespace tessarin
