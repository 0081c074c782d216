#pragma once

namespace tarn {

// The console a terminal run reports to (standard error, with the result
// line on standard output), made ready for the run and given back as found.
// On every system Ctrl+C ends the run at once, as an interrupt does: the
// folder's lock goes with the process, and a file half fetched is fetched
// again by the next run.
class TConsoleSession {
 public:
  TConsoleSession();
  // Gives the console back: work on Windows, none on POSIX systems.
  ~TConsoleSession();  // NOLINT(performance-trivially-destructible)
  TConsoleSession(const TConsoleSession&) = delete;
  TConsoleSession& operator=(const TConsoleSession&) = delete;

  // A terminal that draws a line over itself ("\r", erase to the end of the
  // line): only such a one gets a bar.
  bool DrawsOver() const { return drawsOver_; }
  // Its width in characters; COLUMNS, else 80, when it has none.
  int Columns() const { return columns_; }

 private:
  bool drawsOver_ = false;
  int columns_ = 80;
};

// COLUMNS, else 80: the width of what is not a terminal.
int ColumnsFromEnvironment();

}  // namespace tarn
