#pragma once
// The base of every window the program shows. A concrete form calls
// LoadLayout from its constructor with its stored layout and its bindings;
// that creates the window and every control, scaled from 96 pixels per inch
// to the resolution of the monitor the window opens on, and rescales them
// when the window moves to a monitor of another resolution.
#include "Color.h"
#include "Control.h"
#include "GdiObject.h"
#include "LayoutBindings.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct LayoutRecord;

class TForm : public TObject {
public:
  ~TForm() override;

  HWND Handle() const { return handle_; }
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
  static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
  void applyProperties(const LayoutRecord &record);
  void createWindow();
  void createControl(const LayoutRecord &record, const TLayoutBindings &bindings);
  HWND parentHandle(const LayoutRecord &record) const;
  void orderForTabbing();
  FontHandle makeFont(int dpi) const;
  void changeDpi(int dpi, const RECT &suggested);
  void restoreFocus();

  HWND handle_ = nullptr;
  std::wstring name_;
  std::wstring caption_;
  SIZE designClient_{0, 0};
  POINT designPosition_{0, 0};
  bool defaultPosition_ = true;
  ColorBrush background_;
  std::wstring fontName_ = L"Tahoma";
  int fontHeight_ = -11;
  TColor fontColor_;
  BYTE fontCharset_ = DEFAULT_CHARSET;
  int fontWeight_ = FW_NORMAL;
  bool fontItalic_ = false, fontUnderline_ = false, fontStrikeOut_ = false;
  int dpi_ = 96;
  FontHandle font_;
  HWND lastFocus_ = nullptr;
  std::vector<std::unique_ptr<TControl>> controls_;
};
