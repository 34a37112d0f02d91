#pragma once
// What every control on a form shares: its name, place and size in twips,
// whether it is visible, its font and colours. A control makes its widget when
// its form makes its window.

#include <string>

#include "ui/types.h"

class QWidget;

namespace pel::ui {

class Form;

class Control {
 public:
  Control(Form& form, std::string name);
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  Form& form() const { return m_form; }
  const std::string& name() const { return m_name; }

  Bounds bounds() const { return m_bounds; }
  void setBounds(Bounds b);
  void setWidth(Twips w);
  void setHeight(Twips h);
  Twips width() const { return m_bounds.width; }
  Twips height() const { return m_bounds.height; }

  bool visible() const { return m_visible; }
  void setVisible(bool on);
  void setFont(Font f);
  const Font& font() const { return m_font; }
  void setBackColor(Color c);
  void setForeColor(Color c);
  // Place in the tab order (lower first); -1 leaves the order of creation.
  void setTabIndex(int index) { m_tabIndex = index; }
  int tabIndex() const { return m_tabIndex; }
  void setFocus();
  // The name a screen reader gives the control: what it holds, or the label
  // beside it. A control named after its form's caption follows the caption
  // (the document's text area is named by the document).
  void setAccessibleName(std::string name);
  void setAccessibleNameFromCaption();
  void updateAccessibleName();

  // For the layer: makes the widget on the form's window, or, given no
  // window, keeps what the widget holds and lets it go with its window.
  QWidget* widget() const { return m_widget; }
  void materialize(QWidget* parent);
  // Whether the control draws with its form's colours (its background shows
  // through, or its text takes the form's colour). A text box draws with its
  // own window colours only.
  virtual bool drawsWithFormColours() const { return true; }

 protected:
  virtual QWidget* createWidget(QWidget* parent) = 0;
  // Pushes the model into the widget after it was made.
  virtual void syncWidget() {}
  // Takes what the user changed in the widget back into the model.
  virtual void syncModel() {}
  void applyCommon();

 private:
  Form& m_form;
  std::string m_name;
  Bounds m_bounds;
  bool m_visible = true;
  Font m_font;
  bool m_hasFont = false;
  Color m_back = 0xFFFFFFFFu;  // unset: the palette's
  Color m_fore = 0xFFFFFFFFu;
  int m_tabIndex = -1;
  std::string m_accessibleName;
  bool m_nameFromCaption = false;
  QWidget* m_widget = nullptr;
  QWidget* m_parent = nullptr;  // the window the widget goes on, once visible
};

}  // namespace pel::ui
