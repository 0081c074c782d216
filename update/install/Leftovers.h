#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tarn {

// Removes what an interrupted run may have left beside the listed files: their
// download targets ("<path>.bz2"), the extractor's hidden temporaries
// (".<name>.XXXXXX", the list's too) and a prepared "<self>.New". Only names derived from the
// list's own entries are touched; a file that is itself listed stays. paths:
// the files blocks' paths; self: the self entry's name, when there is one.
void RemoveLeftovers(const std::string& baseDir, const std::vector<std::string>& paths,
                     const std::optional<std::string>& self);

}  // namespace tarn
