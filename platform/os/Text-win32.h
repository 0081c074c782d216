#pragma once

// UTF-8, the engine's encoding of every string, to and from the UTF-16 of
// the Windows API. Windows builds only.

#include <string>
#include <string_view>

namespace tarn {

std::wstring ToWide(std::string_view text);
std::string ToUtf8(std::wstring_view text);

// One argument of a command line as the C runtime's parser reads it back:
// quoted, backslashes doubled only before a quote mark.
std::wstring QuotedArgument(const std::wstring& argument);

// GetLastError as the code EInOutError carries.
int LastError();

}  // namespace tarn
