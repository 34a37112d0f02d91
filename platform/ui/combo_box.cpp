/*
 * Keeps the entries and the chosen index in the model and mirrors them into a QComboBox while one
 * exists. A user's pick and setListIndex() both end in choose(), which runs onClick only when the
 * index changes.
 */
#include "ui/combo_box.h"

#include <QComboBox>

#include "ui/qt_convert.h"

namespace pel::ui {

ComboBox::ComboBox(Form& form, std::string name) : Control(form, std::move(name)) {}

void ComboBox::addItem(std::string text) {
  m_items.push_back(std::move(text));
  if (widget()) syncWidget();
}

void ComboBox::clear() {
  m_items.clear();
  m_listIndex = -1;
  if (widget()) syncWidget();
}

std::string ComboBox::list(int index) const {
  if (index < 0 || index >= listCount()) return {};
  return m_items[static_cast<std::size_t>(index)];
}

void ComboBox::setListIndex(int index) {
  // -1 passes and deselects; with three entries, -1 to 2 are accepted and other values are
  // ignored.
  if (index < -1 || index >= listCount()) return;
  choose(index);
}

void ComboBox::choose(int index) {
  if (index == m_listIndex) return;
  m_listIndex = index;
  if (auto* box = static_cast<QComboBox*>(widget())) {
    m_filling = true;
    box->setCurrentIndex(index);
    m_filling = false;
  }
  if (onClick) onClick();
}

QWidget* ComboBox::createWidget(QWidget* parent) {
  auto* box = new QComboBox(parent);
  box->setEditable(false);
  QObject::connect(box, &QComboBox::currentIndexChanged, box, [this](int index) {
    if (!m_filling) choose(index);
  });
  return box;
}

void ComboBox::syncWidget() {
  auto* box = static_cast<QComboBox*>(widget());
  // Refilling makes Qt emit currentIndexChanged, as the first item added becomes current; the flag
  // keeps that from overwriting m_listIndex through choose().
  m_filling = true;
  box->clear();
  for (const std::string& item : m_items) box->addItem(qt::str(item));
  box->setCurrentIndex(m_listIndex);
  m_filling = false;
}

}  // namespace pel::ui
