#pragma once
// How every window of a class of this program gets its messages. There is one
// window procedure: it finds the object tied to the window (WindowTie.h) and
// calls its HandleMessage. Where each kind handles its messages:
//   TForm::HandleMessage (Form.cpp)            the form's own window
//   TPanel::HandleMessage (Panel.cpp)          a panel
//   TSurface::Answer (Surface.cpp)             what form and panel answer for their children
//   TPaintedControl::HandleMessage and the indicators' overrides (src/indicators/)
//   TNumberBox::HandleEditMessage              the EDIT inside a number box (subclassed)
// The procedure is also the message boundary: an exception never unwinds
// through the system's message dispatch. One escaping HandleMessage goes to
// the message fault reporter, which the application sets to its error report
// (TApplication::HandleException), and the message gets the answer the
// window gives without its object (DefaultMessage).
#include <windows.h>

#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>

// Where the message boundary sends an exception that escaped a
// HandleMessage; without one it is dropped. The reporter must not throw
// (what it throws is dropped as well).
using MessageFaultReporter = std::function<void(std::exception_ptr error)>;
void SetMessageFaultReporter(MessageFaultReporter reporter);

// The root of the program's objects, the sender of every event.
class TObject {
public:
  TObject() = default;
  TObject(const TObject &) = delete;
  TObject &operator=(const TObject &) = delete;
  virtual ~TObject() = default;
};

// An object that owns a window (or, for a subclassed window, borrows one).
class TWindowObject : public TObject {
public:
  // Unties the window; destroys it unless it was subclassed, which gets its
  // own procedure back.
  ~TWindowObject() override;

  HWND Handle() const { return handle_; }

  // The object tied to window on this thread, or nullptr for any window this
  // thread's objects do not hold.
  static TWindowObject *FromHandle(HWND window);

  // The window went with its parent's: drops the handle and its tie.
  void ForgetHandle();

protected:
  // Registers a window class of this program once (later calls find it);
  // its windows get their messages through the one procedure. icon names an
  // icon resource of the program, or is nullptr. Returns name; throws
  // std::runtime_error when the system refuses it.
  static const wchar_t *ProgramWindowClass(const wchar_t *name, UINT style,
                                           const wchar_t *icon = nullptr);
  // The creation parameter that ties a window of a program class to this
  // object from its first message (WM_NCCREATE) on.
  void *CreationParameter() { return static_cast<TWindowObject *>(this); }
  // The error of a window that could not be made; call it right after the
  // failed CreateWindowExW, whose error code (GetLastError) it carries.
  // what() tells what failed and whose window it was ("cannot create the
  // window of control", L"btnAdd"), in the ANSI text the error report decodes.
  static std::system_error CreationError(std::string_view failed, const std::wstring &name);
  // Ties a window created without the creation parameter to this object.
  void AttachHandle(HWND window);
  // Ties a window of another class (a system EDIT) to this object and routes
  // its messages through the one procedure; DefaultMessage then answers with
  // the window's own procedure.
  void SubclassHandle(HWND window);

  // Every message of the window once it is tied. The base answers with
  // DefaultMessage.
  virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  // The answer the window gives without this object.
  LRESULT DefaultMessage(UINT message, WPARAM wParam, LPARAM lParam);

private:
  static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  HWND handle_ = nullptr;
  WNDPROC ownProcedure_ = nullptr; // a subclassed window's own procedure
};
