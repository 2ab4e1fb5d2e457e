#pragma once
// The base of every window the program shows. A concrete form calls
// LoadLayout from its constructor with its stored layout and its bindings;
// that creates the window and every control, scaled from 96 pixels per inch
// to the resolution of the monitor the window opens on, and rescales them
// when the window moves to a monitor of another resolution.
#include "Control.h"
#include "LayoutBindings.h"
#include "Surface.h"
#include "win32/Gdi.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct LayoutRecord;

class TForm : public TWindowObject {
public:
  ~TForm() override;

  const std::wstring &Name() const { return name_; }
  const std::wstring &Caption() const { return caption_; }
  // The client size as designed, at 96 pixels per inch.
  SIZE DesignClientSize() const { return designClient_; }
  int Dpi() const { return dpi_; }
  HFONT Font() const { return font_.get(); }
  // Every control, in creation order.
  const std::vector<std::unique_ptr<TControl>> &Controls() const { return controls_; }
  TControl *FindControl(std::wstring_view name) const;

  void Show(int showCommand);
  // Closes the window as the close box does.
  void Close();

  // The form whose window this is, or nullptr.
  static TForm *FromHandle(HWND window);

protected:
  TForm();
  // Builds the window and its controls from a stored layout (see Layout.h);
  // throws ELayoutError for anything the layout or the bindings lack.
  void LoadLayout(std::string_view layout, const TLayoutBindings &bindings);

private:
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void ApplyProperties(const LayoutRecord &record);
  void CreateFormWindow();
  void CreateControl(const LayoutRecord &record, const TLayoutBindings &bindings);
  HWND ParentHandle(const LayoutRecord &record) const;
  void OrderForTabbing();
  FontHandle MakeFont(int dpi) const;
  void ChangeDpi(int dpi, const RECT &suggested);
  void OnActivate(WPARAM wParam);
  void RestoreFocus();
  void ForgetChildren();

  std::wstring name_;
  std::wstring caption_;
  SIZE designClient_{0, 0};
  POINT designPosition_{0, 0};
  bool defaultPosition_ = true;
  TSurface surface_; // its colour, and Font.Color for its texts
  std::wstring fontName_ = L"Tahoma";
  int fontHeight_ = -11;
  BYTE fontCharset_ = DEFAULT_CHARSET;
  int fontWeight_ = FW_NORMAL;
  bool fontItalic_ = false, fontUnderline_ = false, fontStrikeOut_ = false;
  int dpi_ = 96;
  FontHandle font_;
  HWND lastFocus_ = nullptr;
  std::vector<std::unique_ptr<TControl>> controls_;
};
