#pragma once

#include <QApplication>
#include <string>

class QWidget;

namespace tarn {

// The application object: title, main window, message loop and termination,
// and the default handler that shows an error escaping an event handler in a
// message box captioned with the title, after which the program goes on.
class TApplication : public QApplication {
 public:
  TApplication(int& argc, char** argv);
  ~TApplication() override;

  const std::string& Title() const { return title_; }
  void SetTitle(std::string title);

  QWidget* MainForm() const { return mainForm_; }
  void SetMainForm(QWidget* form) { mainForm_ = form; }

  // Runs the message loop until Terminate (or the main window closes).
  int Run();
  // Asks the message loop to end; also works before the loop has started.
  void Terminate();
  bool Terminated() const { return terminated_; }
  // Withdraws a Terminate that the message loop has not acted on yet.
  void CancelTermination();

  void HandleException(const std::exception& error);

  bool notify(QObject* receiver, QEvent* event) override;

 private:
  std::string title_;
  QWidget* mainForm_ = nullptr;
  bool terminated_ = false;
};

// The one application object while it exists, else nullptr.
TApplication* Application();

}  // namespace tarn
