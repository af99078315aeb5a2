#pragma once

// The child process of the preset concurrency tests: the test binary runs as one when its first
// argument is "--preset-save-worker" (see the tests for the rest of the command line). Returns
// the process's exit code.
int presetSaveWorker(int argc, char** argv);
