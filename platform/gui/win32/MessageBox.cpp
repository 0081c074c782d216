/*
 * Shows a modal message with an OK button, returning once it is closed. The application supplies
 * the caption and its main form the owner window, each left out when there is none.
 */
#include "platform/gui/MessageBox.h"

#include "platform/gui/Application.h"
#include "platform/gui/win32/Win32Form.h"
#include "platform/os/Text-win32.h"

namespace tarn {

void ShowMessage(std::string_view text) {
  TApplication* application = Application();
  const std::wstring caption = application != nullptr ? ToWide(application->Title()) : L"";
  HWND owner = application != nullptr && application->MainForm() != nullptr
                   ? win32::Win32Form(*application->MainForm()).Handle()
                   : nullptr;
  ::MessageBoxW(owner, ToWide(text).c_str(), caption.c_str(), MB_OK);
}

}  // namespace tarn
