#pragma once
// The application object: owns the program's forms, runs the message loop
// and reports every error that escapes the handling of a message.
#include "Form.h"
#include "MainThreadQueue.h"

#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

class TApplication {
public:
  TApplication();
  ~TApplication();
  TApplication(const TApplication &) = delete;
  TApplication &operator=(const TApplication &) = delete;

  // The caption of every message and error box; by default derived from the
  // executable's file name (see TitleFromExePath).
  std::wstring Title;
  // Kept as the design sets it; nothing reads it: the main window owns its taskbar button.
  bool MainFormOnTaskBar = false;
  // Where HandleException sends errors instead of the default report, when
  // set (tests record them here).
  std::function<void(std::exception_ptr error)> OnException;

  // Prepares the common controls, reads the user's number format and makes
  // the queue of Queue on the calling thread, the application's.
  void Initialize();

  // Runs procedure on the application's thread, from its message loop (or
  // that of a modal box), soon; from any thread. The procedure must not
  // throw. Before Initialize it is dropped.
  void Queue(std::function<void()> procedure);

  // Creates a form of class Form, owned by the application. The first form
  // becomes the main form. reference holds it from before its constructor runs:
  // kept as the design asks for it, though no constructor reads it yet.
  template <class Form> void CreateForm(Form *&reference);

  // Shows the main form as the process was asked to start (normal, maximised
  // or minimised) and runs the message loop until the main form is closed.
  void Run();
  // Handles every message waiting in the queue, then returns.
  void ProcessMessages();
  // Ends the message loop.
  void Terminate();

  // Reports the exception being handled (call inside a catch) in the default
  // error report, or to OnException; never throws. Every error a window's
  // message handling raises comes here: the application is the message fault
  // reporter (WindowObject.h) from its construction on.
  void HandleException() noexcept;
  // The same for an exception caught elsewhere.
  void HandleException(std::exception_ptr error) noexcept;
  // The default error report: the error's message in a system message box
  // with the title and the error icon.
  void ShowException(const std::exception &error);

  TForm *MainForm() const { return mainForm_; }

private:
  void Adopt(std::unique_ptr<TForm> form);
  void Dispatch(MSG &message);

  std::vector<std::unique_ptr<TForm>> forms_;
  TForm *mainForm_ = nullptr;
  std::unique_ptr<TMainThreadQueue> queue_;
};

extern TApplication Application;

// The show command for the main window from the process's start-up request:
// maximised or minimised when asked for, else normal.
int MainWindowShowCommand(const STARTUPINFOW &startup);

template <class Form> void TApplication::CreateForm(Form *&reference) {
  static_assert(alignof(Form) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
  void *storage = ::operator new(sizeof(Form));
  reference = static_cast<Form *>(storage);
  Form *form = nullptr;
  try {
    form = ::new (storage) Form();
  } catch (...) {
    reference = nullptr;
    ::operator delete(storage);
    throw;
  }
  Adopt(std::unique_ptr<TForm>(form));
}
