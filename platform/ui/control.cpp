/*
 * Holds a control's state in the model and copies it to a widget that exists only while the form's
 * window does. The setters store their value first and then update the widget if there is one, so
 * the state outlives the window. materialize() makes the widget from the stored state, or takes
 * the user's changes back and lets the widget go.
 */
#include "ui/control.h"

#include <QWidget>

#include "ui/fixed_colours.h"
#include "ui/form.h"
#include "ui/qt_convert.h"
#include "ui/screen.h"

namespace pel::ui {

Control::Control(Form& form, std::string name) : m_form(form), m_name(std::move(name)) { m_form.addControl(this); }

Control::~Control() { m_form.removeControl(this); }

void Control::setBounds(Bounds b) {
  m_bounds = b;
  if (m_widget) {
    // A negative width or height reaches the widget as 0, while the model keeps the value given.
    m_widget->setGeometry(toPixelsX(b.left), toPixelsY(b.top), std::max(0, toPixelsX(b.width)),
                          std::max(0, toPixelsY(b.height)));
  }
}

void Control::setWidth(Twips w) { setBounds({m_bounds.left, m_bounds.top, w, m_bounds.height}); }
void Control::setHeight(Twips h) { setBounds({m_bounds.left, m_bounds.top, m_bounds.width, h}); }

void Control::setVisible(bool on) {
  m_visible = on;
  // m_visible must already be set here, because materialize() makes nothing for a hidden control.
  // m_parent was remembered when the window was made, even if the control was hidden then.
  if (on && !m_widget && m_parent) materialize(m_parent);
  if (m_widget) m_widget->setVisible(on);
}

void Control::setFont(Font f) {
  m_font = std::move(f);
  m_hasFont = true;
  if (m_widget) m_widget->setFont(qt::font(m_font));
}

void Control::setBackColor(Color c) {
  m_back = c;
  if (m_widget) applyCommon();
}

void Control::setForeColor(Color c) {
  m_fore = c;
  if (m_widget) applyCommon();
}

void Control::setFocus() {
  if (m_widget) m_widget->setFocus(Qt::OtherFocusReason);
}

void Control::setAccessibleName(std::string name) {
  m_accessibleName = std::move(name);
  m_nameFromCaption = false;
  updateAccessibleName();
}

void Control::setAccessibleNameFromCaption() {
  m_nameFromCaption = true;
  updateAccessibleName();
}

void Control::updateAccessibleName() {
  if (!m_widget) return;
  const std::string& name = m_nameFromCaption ? m_form.caption() : m_accessibleName;
  // An empty explicit name leaves the widget's own alone; an empty caption is written, so that an
  // earlier caption does not linger.
  if (!name.empty() || m_nameFromCaption) m_widget->setAccessibleName(qt::str(name));
}

void Control::materialize(QWidget* parent) {
  m_parent = parent;
  if (!parent) {
    // The widget must still be alive at this call, since syncModel() may read from it.
    if (m_widget) syncModel();
    m_widget = nullptr;  // it goes with its window
    return;
  }
  // A hidden control is only a model until it is first shown: the hidden
  // boxes of the editor's command form carry whole documents, and laying them
  // out in a widget nobody sees would cost every command.
  if (m_widget || !m_visible) return;
  m_widget = createWidget(parent);
  m_widget->setObjectName(qt::str(m_name));
  applyCommon();
  updateAccessibleName();
  setBounds(m_bounds);
  syncWidget();
  // Shown last, once filled and placed; Qt keeps a child added to an already visible window hidden
  // until it is shown explicitly.
  m_widget->setVisible(m_visible);
}

void Control::applyCommon() {
  if (m_hasFont) m_widget->setFont(qt::font(m_font));
  if (m_back != kUnset || m_fore != kUnset) m_widget->setPalette(paletteWithColours(m_widget->palette(), m_back, m_fore));
}

}  // namespace pel::ui
