#include "ui/dir_list.h"

#include <sys/stat.h>

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>

#include "os/codepage.h"
#include "ui/folder_reading.h"
#include "ui/list_pictures.h"
#include "os/machine.h"
#include "ui/qt_convert.h"

namespace pel::ui {
namespace {

constexpr int IndentRole = Qt::UserRole + 1;
constexpr int IndentStep = 10;  // pixels a level

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool isFolder(const std::string& host) {
  struct stat st {};
  return ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The errors of a list pointed at a drive: no medium is "Device unavailable"
// here, as the classic lists report it.
Error listError(const Error& e) {
  if (e.number == err::DiskNotReady) return Error{err::DeviceUnavailable, e.detail};
  if (e.number == err::FileNotFound) return Error{err::PathNotFound, e.detail};
  return e;
}

// Draws each entry shifted right by its level, so the ancestors step down
// towards the current folder. The entry that carries the focus (the list has
// the focus) gets a dotted frame round its name, as the classic lists mark
// it: the current folder is selected already, and its highlight alone looks
// the same with the focus and without.
class IndentDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem shifted(option);
    shifted.rect.adjust(index.data(IndentRole).toInt() * IndentStep, 0, 0, 0);
    QStyledItemDelegate::paint(painter, shifted, index);
    if (!(option.state & QStyle::State_HasFocus)) return;
    QStyleOptionViewItem item(shifted);
    initStyleOption(&item, index);
    const QWidget* view = option.widget;
    QStyle* style = view ? view->style() : QApplication::style();
    QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &item, view).adjusted(0, 0, -1, -1);
    text.setWidth(std::min(text.width(), item.fontMetrics.horizontalAdvance(item.text) + 6));
    const bool selected = option.state & QStyle::State_Selected;
    QPen dots(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text), 0, Qt::DotLine);
    painter->save();
    painter->setPen(dots);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(text);
    painter->restore();
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    return {s.width() + index.data(IndentRole).toInt() * IndentStep, s.height()};
  }
};

// Space moves the list to the selected folder, and so does Enter unless the
// list leaves Enter to the form's default button.
class DirView : public QListWidget {
 public:
  DirView(QWidget* parent, bool enterOpens) : QListWidget(parent) { setProperty("pelmoraOwnEnter", enterOpens); }
  std::function<void()> onEnter;

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    const bool plain = (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    if (plain && (e->key() == Qt::Key_Space || (enter && property("pelmoraOwnEnter").toBool()))) {
      if (onEnter) onEnter();
      e->accept();
      return;
    }
    QListWidget::keyPressEvent(e);
  }
};

// A drive named alone: "d:", or an entry of the drive list, "d: [LABEL]"
// (so that a list can be pointed at the drive list's drive as it reads).
bool namesDriveAlone(std::string_view text) {
  if (text.size() < 2 || text[1] != ':' || upper(text[0]) < 'A' || upper(text[0]) > 'Z') return false;
  return text.size() == 2 || (text.size() > 4 && text.substr(2, 2) == " [" && text.back() == ']');
}

}  // namespace

Result<dospath::FullPath> listFolder(std::string_view text, const dospath::FullPath& from) {
  const bool bareDrive = namesDriveAlone(text);
  std::optional<dospath::FullPath> full;
  if (bareDrive) {
    full = machine::current().dirOf(upper(text[0]));
  } else {
    dospath::CurrentDirs here = machine::current();
    here.drive = from.drive;
    here.dirs[static_cast<std::size_t>(from.drive - 'A')] = from.parts;
    full = dospath::resolve(text, here);
  }
  if (!full) return Error{err::PathNotFound, "no path: " + std::string(text)};
  Result<std::string> host = machine::hostPath(*full);
  if (!host) return listError(host.error());
  if (isFolder(*host)) return *full;
  if (bareDrive && !full->parts.empty()) {
    // The drive's current directory has gone: its root stands in.
    full->parts.clear();
    host = machine::hostPath(*full);
    if (host && isFolder(*host)) return *full;
  }
  return Error{err::PathNotFound, full->text() + ": no such folder"};
}

DirList::DirList(Form& form, std::string name) : Control(form, std::move(name)) {
  setAccessibleName("Folders");
  const dospath::CurrentDirs& here = machine::current();
  m_path = here.dirOf(here.drive);
  if (!show(m_path, Reading::Shared)) {
    dospath::FullPath root{here.drive, {}};
    if (!show(root, Reading::Shared)) m_path = root;  // nothing to show: an empty list at the root
  }
}

DirList::~DirList() = default;

Status DirList::show(const dospath::FullPath& folder, Reading how) {
  Result<std::shared_ptr<const FolderReading>> entries = readFolder(folder, how);
  if (!entries) return listError(entries.error());
  Result<std::string> host = machine::hostPath(folder);
  if (!host) return listError(host.error());

  // The ancestors as the disk spells them: the last components of the host
  // path, one for each name below the root.
  std::vector<std::string> names;
  std::string_view rest = *host;
  for (std::size_t k = 0; k < folder.parts.size(); ++k) {
    std::size_t slash = rest.find_last_of('/');
    std::string_view name = slash == std::string_view::npos ? rest : rest.substr(slash + 1);
    names.insert(names.begin(), codepage::hostNameToText(name));
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(0, slash);
  }
  m_ancestors.clear();
  m_ancestors.push_back(std::string{lower(folder.drive), ':', '\\'});
  m_ancestors.insert(m_ancestors.end(), names.begin(), names.end());

  m_pending.reset();
  if ((*entries)->done()) {
    take((*entries)->entries());
  } else {
    m_subfolders.clear();
    m_pending = *entries;
  }
  m_path = folder;
  m_listIndex = -1;
  if (widget()) {
    m_viewWaits = false;
    settle();  // a view that is shown already shows the folder at once
    fillWidget();
  }
  return {};
}

void DirList::take(const FolderEntries& entries) const {
  m_subfolders.clear();
  for (std::size_t k = 0; k < entries.size(); ++k) {
    if (entries.isDirectory(k) && !entries.name(k).starts_with('.')) m_subfolders.emplace_back(entries.name(k));
  }
}

void DirList::settle() const {
  if (!m_pending) return;
  take(m_pending->entries());
  m_pending.reset();
  if (m_viewWaits && widget()) const_cast<DirList*>(this)->fillWidget();
}

Status DirList::setPath(std::string_view text) {
  Result<dospath::FullPath> folder = listFolder(text, m_path);
  if (!folder) return folder.status();
  const bool changed = !dospath::equalsIgnoringCase(folder->text(), m_path.text());
  // The folder it shows keeps the spelling it had; it is only listed again.
  Status shown = show(changed ? *folder : m_path, Reading::Shared);
  if (!shown) return shown;
  if (changed && onChange) onChange();
  return {};
}

std::string DirList::list(int index) const {
  const int depth = static_cast<int>(m_path.parts.size());
  if (index < -(depth + 1) || index >= listCount()) return {};
  dospath::FullPath p = m_path;
  if (index < 0) {
    p.parts.resize(static_cast<std::size_t>(depth + 1 + index));
  } else {
    p.parts.push_back(m_subfolders[static_cast<std::size_t>(index)]);
  }
  return p.text();
}

void DirList::setListIndex(int index) {
  if (list(index).empty()) return;
  m_listIndex = index;
  if (auto* view = static_cast<QListWidget*>(widget())) {
    m_filling = true;
    view->setCurrentRow(rowOf(index));
    m_filling = false;
  }
}

void DirList::setEnterOpensFolder(bool on) {
  m_enterOpens = on;
  if (QWidget* view = widget()) view->setProperty("pelmoraOwnEnter", on);
}

void DirList::refresh() {
  if (show(m_path, Reading::Fresh)) return;
  // The folder has gone: the list climbs to the nearest one that is there.
  dospath::FullPath up = m_path;
  while (!up.parts.empty()) {
    up.parts.pop_back();
    if (show(up, Reading::Fresh)) {
      if (onChange) onChange();
      return;
    }
  }
}

void DirList::enter(int index) {
  const std::string target = list(index);
  if (target.empty() || index == -1) return;
  if (!setPath(target)) refresh();
}

QWidget* DirList::createWidget(QWidget* parent) {
  m_events = std::make_unique<QObject>();
  auto* view = new DirView(parent, m_enterOpens);
  view->setItemDelegate(new IndentDelegate(view));
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->setUniformItemSizes(true);
  view->onEnter = [this] { enter(m_listIndex); };
  // The selection is the list index; the focus mark alone (which Qt puts on
  // the first entry when the list takes the focus) selects nothing.
  QObject::connect(view, &QListWidget::itemSelectionChanged, m_events.get(), [this, view] {
    if (m_filling) return;
    const QList<QListWidgetItem*> selected = view->selectedItems();
    if (selected.isEmpty()) return;
    const int index = view->row(selected.front()) - static_cast<int>(m_path.parts.size()) - 1;
    if (index == m_listIndex) return;
    m_listIndex = index;
    if (onClick) onClick();
  });
  QObject::connect(view, &QListWidget::doubleClicked, m_events.get(), [this](const QModelIndex& index) {
    if (!index.isValid()) return;
    enter(index.row() - static_cast<int>(m_path.parts.size()) - 1);
  });
  return view;
}

void DirList::fillWidget() {
  auto* view = static_cast<QListWidget*>(widget());
  m_filling = true;
  view->clear();
  const QIcon open = pictures::folder(pictures::Folder::Open);
  const QIcon closed = pictures::folder(pictures::Folder::Closed);
  int level = 0;
  for (const std::string& name : m_ancestors) {
    auto* item = new QListWidgetItem(open, qt::str(codepage::shownOnDisk(name)), view);
    item->setData(IndentRole, level++);
  }
  m_viewWaits = false;
  widget()->setProperty("pelmoraReading", false);
  if (m_pending) {
    // The folder is still being read: its subfolders come once it is done,
    // unless the list has moved on to another reading by then.
    m_viewWaits = true;
    widget()->setProperty("pelmoraReading", true);
    std::shared_ptr<const FolderReading> reading = m_pending;
    reading->whenDone(m_events.get(), [this, reading] {
      if (m_pending == reading) settle();
    });
  }
  for (const std::string& name : m_subfolders) {
    auto* item = new QListWidgetItem(closed, qt::str(codepage::shownOnDisk(name)), view);
    item->setData(IndentRole, level);
  }
  view->setCurrentRow(rowOf(m_listIndex));
  m_filling = false;
}

// The view's first filling, as its window is made: a folder still being read
// leaves it empty until the reading is done, so that the window shows itself
// meanwhile.
void DirList::syncWidget() {
  if (m_pending && m_pending->done()) settle();
  fillWidget();
}

}  // namespace pel::ui
