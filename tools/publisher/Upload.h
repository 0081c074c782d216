#pragma once

#include <filesystem>
#include <string>

namespace tarn::publish {

// Puts a published directory on an rclone remote (REMOTE:PATH) in two rclone
// runs: every compressed copy first, the patch list (files.lst*) last, so that
// a client never reads a list naming copies the remote does not hold yet.
// Copies of files no longer published stay: a client may still hold the
// previous list. rclone is found on PATH and run as a child process with its
// own argument vector; the first run that fails ends the upload with a throw
// naming the step and rclone's exit status (rclone's messages go to stderr).
void Upload(const std::filesystem::path& publishedDir, const std::string& target);

}  // namespace tarn::publish
