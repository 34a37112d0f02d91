#pragma once
// A form: one top-level window of a program, designed in twips, with the events
// the programs handle (load, resize, close request).
//
// A form is a model until it is first shown: its settings and its controls'
// texts live in the objects, and only showing it creates a window. So a program
// whose forms are never shown never touches the display.
//
// Width and height are the outer size, border and title bar included; the scale
// width and height are the inside. Without a window manager the two are equal.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/keys.h"
#include "ui/types.h"

class QEventLoop;
class QWidget;

namespace pel::ui {

class Control;
class FormWindow;

enum class BorderStyle : int { None = 0, FixedSingle = 1, Sizable = 2, FixedDialog = 3 };
enum class WindowState : int { Normal = 0, Minimized = 1, Maximized = 2 };

class Form {
 public:
  explicit Form(std::string name);
  virtual ~Form();
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  const std::string& name() const { return m_name; }

  // Design settings; take effect when the window is made.
  void setBorderStyle(BorderStyle style);
  void setControlBox(bool on);
  void setMinButton(bool on);
  void setMaxButton(bool on);
  void setShowInTaskbar(bool on);
  // A PNG (":/pelhost.png"); a 16 x 16 drawing of it beside it, named with
  // "_16" before the ending (":/pelhost_16.png"), is offered to the window
  // system too.
  void setIcon(std::string resourcePath);
  void setFont(Font font);
  void setBackColor(Color c);
  void setForeColor(Color c);

  void setCaption(std::string caption);
  const std::string& caption() const { return m_caption; }

  // Outer geometry, twips.
  Twips left() const;
  Twips top() const;
  Twips width() const;
  Twips height() const;
  Bounds bounds() const { return {left(), top(), width(), height()}; }
  void setBounds(Bounds b);
  void setLeft(Twips v);
  void setTop(Twips v);
  void setWidth(Twips v);
  void setHeight(Twips v);
  // Inside size, twips.
  Twips scaleWidth() const;
  Twips scaleHeight() const;
  // Sets the outer size from an inside size (for forms designed by their inside).
  void setClientSize(Twips width, Twips height);

  void setWindowState(WindowState state);
  WindowState windowState() const;

  // Show: loads the form first if it is not loaded (its load event runs), then
  // shows the window.
  void show();
  // Show modal: loads and shows the window as the one the user must answer
  // (the program's other windows take no input meanwhile) and returns once it
  // is hidden or unloaded. The window shows normal: a program's start style
  // belongs to its own first form.
  void showModal();
  void hide();
  bool visible() const;
  bool loaded() const { return m_loaded; }
  // Loads the form without showing it (its load event runs once).
  void load();
  // Unload: makes a close request as the user's close button does; returns true
  // when the form was unloaded (the request was not cancelled).
  bool unload();

  // A form whose load may show a message box that belongs to it (the
  // editor's "file not found"): the window is shown before the box, which
  // then stands over it. Other forms' loads show their boxes on their own (a
  // program that ends in its load never shows its window).
  void setShownForItsLoadBoxes(bool on) { m_shownForLoadBoxes = on; }

  // For the layer: the window a message box or dialog shown now belongs to:
  // the window of the form whose load or close request runs (innermost
  // first, a form shown for its load's boxes shown now), else the active
  // window, else the form window shown last that is still shown; nullptr
  // when there is none. `except` is left out (the dialog itself).
  static QWidget* ownerWindow(const Form* except = nullptr);

  // Events.
  std::function<void()> onLoad;
  std::function<void()> onResize;
  // Runs for every close request (close button, Alt+F4, unload()); returning
  // true cancels the close.
  std::function<bool()> onCloseRequest;
  // A key the window answers wherever its focus is, unless the control with
  // the focus takes that key itself (a text box keeps its typing and its own
  // Ctrl+C, Ctrl+V, Ctrl+X, Ctrl+Z and Ctrl+A). Held down, it runs once.
  void addKey(Key key, std::function<void()> handler);

  // For the layer: the window, made on first use, and the controls.
  QWidget* window();
  bool hasWindow() const { return m_window != nullptr; }
  void addControl(Control* c);
  void removeControl(Control* c);
  const std::vector<Control*>& controls() const { return m_controls; }
  Control* findControl(const std::string& name) const;  // letter case ignored

  // Called by the window.
  bool handleCloseRequest();
  void handleResized();
  void handleFrameKnown();

 private:
  void makeWindow();
  void applyGeometry();
  void present();
  void belongTo(const Form* except);

  std::string m_name;
  std::string m_caption;
  BorderStyle m_border = BorderStyle::Sizable;
  bool m_controlBox = true;
  bool m_minButton = true;
  bool m_maxButton = true;
  bool m_showInTaskbar = true;
  std::string m_icon;
  Font m_font;
  Color m_back = color::ButtonFace;
  Color m_fore = color::WindowText;
  Bounds m_bounds{0, 0, 4800, 3600};
  WindowState m_state = WindowState::Normal;
  // The border and title bar (pixels) the geometry was last applied with.
  int m_extraW = 0;
  int m_extraH = 0;
  bool m_loaded = false;
  bool m_inLoad = false;
  bool m_shownForLoadBoxes = false;
  bool m_loadingToShow = false;  // load() runs inside show()
  std::vector<Control*> m_controls;
  std::vector<std::pair<Key, std::function<void()>>> m_keys;
  FormWindow* m_window = nullptr;
  QEventLoop* m_modalLoop = nullptr;  // while showModal() waits
};

}  // namespace pel::ui
