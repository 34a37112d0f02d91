#include "ui/file_list.h"

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QListView>
#include <QPointer>

#include "ui/dir_list.h"
#include "ui/file_model.h"
#include "ui/folder_reading.h"
#include "os/machine.h"

namespace pel::ui {
namespace {

// Splits at ";" and trims spaces: "*.txt; *.ini" gives "*.txt" and "*.ini". Empty pieces are
// dropped, and when nothing is left the result is "*.*", so callers get at least one pattern.
std::vector<std::string> patternsOf(std::string_view pattern) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (pos <= pattern.size()) {
    std::size_t end = pattern.find(';', pos);
    if (end == std::string_view::npos) end = pattern.size();
    std::string_view one = pattern.substr(pos, end - pos);
    while (!one.empty() && one.front() == ' ') one.remove_prefix(1);
    while (!one.empty() && one.back() == ' ') one.remove_suffix(1);
    if (!one.empty()) out.emplace_back(one);
    pos = end + 1;
  }
  if (out.empty()) out.emplace_back("*.*");
  return out;
}

bool isWildcard(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

// A key that moves through the list selects the entry it lands on, also when
// that is the entry under the focus mark already (Home on the first entry,
// which Qt marks when the list takes the focus, would otherwise select
// nothing).
class FileView : public QListView {
 public:
  using QListView::QListView;

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    QListView::keyPressEvent(e);
    switch (e->key()) {
      case Qt::Key_Home:
      case Qt::Key_End:
      case Qt::Key_Up:
      case Qt::Key_Down:
      case Qt::Key_PageUp:
      case Qt::Key_PageDown:
        if (!selectionModel()->hasSelection() && currentIndex().isValid()) {
          selectionModel()->select(currentIndex(), QItemSelectionModel::Select);
        }
        break;
      default: break;
    }
  }
};

// A folder of more names than this fills its view after the window's first
// frame, also when it has been read by then: laying out and drawing a full
// list of thousands would hold up the window.
constexpr std::size_t ManyNames = 1000;

// Calls `then` from the event loop (unless `context` has gone) once `widget`
// has been painted the first time.
class AfterFirstPaint : public QObject {
 public:
  AfterFirstPaint(QWidget* widget, QObject* context, std::function<void()> then)
      : QObject(widget), m_context(context), m_then(std::move(then)) {
    widget->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::Paint) {
      watched->removeEventFilter(this);
      if (m_context) QMetaObject::invokeMethod(m_context, std::move(m_then), Qt::QueuedConnection);
      deleteLater();
    }
    return false;
  }

 private:
  QPointer<QObject> m_context;
  std::function<void()> m_then;
};

// PELMORA_EXPECT_ROWS: the benchmarks' mark of a view that holds them all.
void sayWhenComplete(int rows) {
  static const int expected = [] {
    const char* v = std::getenv("PELMORA_EXPECT_ROWS");
    return v ? std::atoi(v) : -1;
  }();
  static bool said = false;
  if (said || expected < 0 || rows != expected) return;
  said = true;
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  std::printf("complete %.6f\n", static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9);
  std::fflush(stdout);
}

// The view's row `row` made current and selected alone (none for -1), as
// QListWidget::setCurrentRow does in a list of single selection.
void makeCurrent(QListView* view, int row) {
  view->selectionModel()->setCurrentIndex(view->model()->index(row, 0), QItemSelectionModel::ClearAndSelect);
}

}  // namespace

FileList::FileList(Form& form, std::string name)
    : Control(form, std::move(name)), m_files(std::make_shared<const ShownFiles>()) {
  setAccessibleName("Files");
  const dospath::CurrentDirs& here = machine::current();
  m_path = here.dirOf(here.drive);
  (void)show(m_path, Reading::Shared);  // a folder that cannot be read shows no files
}

FileList::~FileList() = default;

Status FileList::show(const dospath::FullPath& folder, Reading how) {
  Result<std::shared_ptr<const FolderReading>> entries = readFolder(folder, how);
  if (!entries) {
    Error e = entries.error();
    if (e.number == err::DiskNotReady) e.number = err::DeviceUnavailable;
    return e;
  }
  m_files = std::make_shared<const ShownFiles>();
  // The names are taken when first asked for (the reading may still be
  // under way), with the pattern of now.
  m_pending = *entries;
  m_pendingPattern = m_pattern;
  m_path = folder;
  m_listIndex = -1;
  if (widget()) {
    m_viewWaits = false;
    settle();  // a view that is shown already shows the folder at once
    fillWidget();
  }
  return {};
}

void FileList::filter(const std::shared_ptr<const FolderReading>& reading) const {
  const std::vector<std::string> patterns = patternsOf(m_pending ? m_pendingPattern : m_pattern);
  const FolderEntries& entries = reading->entries();
  std::vector<std::uint32_t> rows;
  rows.reserve(entries.size());
  for (std::size_t k = 0; k < entries.size(); ++k) {
    const std::string_view name = entries.name(k);
    if (entries.isDirectory(k) || name.starts_with('.')) continue;
    for (const std::string& p : patterns) {
      if (dospath::matchesPattern(name, p)) {
        rows.push_back(static_cast<std::uint32_t>(k));
        break;
      }
    }
  }
  m_files = std::make_shared<const ShownFiles>(reading, std::move(rows));
}

void FileList::settle() const {
  if (!m_pending) return;
  filter(m_pending);
  m_pending.reset();
  if (m_viewWaits && widget()) const_cast<FileList*>(this)->fillWidget();
}

Status FileList::moveTo(const dospath::FullPath& folder) {
  // Compared before show(), which overwrites m_path. The same folder in another case is listed
  // again but fires no path event.
  const bool changed = !dospath::equalsIgnoringCase(folder.text(), m_path.text());
  Status shown = show(folder, Reading::Shared);
  if (!shown) return shown;
  if (changed && onPathChange) onPathChange();
  return {};
}

Status FileList::setPath(std::string_view text) {
  Result<dospath::FullPath> folder = listFolder(text, m_path);
  if (!folder) return folder.status();
  return moveTo(*folder);
}

void FileList::setPattern(std::string pattern) {
  const bool changed = pattern != m_pattern;
  m_pattern = std::move(pattern);
  if (!show(m_path, Reading::Shared)) {
    m_files = std::make_shared<const ShownFiles>();
    m_pending.reset();
    m_listIndex = -1;
    if (widget()) fillWidget();
  }
  if (changed && onPatternChange) onPatternChange();
}

std::string FileList::fileName() const { return list(m_listIndex); }

Status FileList::setFileName(std::string_view text) {
  if (text.empty()) return {};
  // A folder or a drive, named whole.
  Result<dospath::FullPath> folder = listFolder(text, m_path);
  if (folder) return moveTo(*folder);
  if (folder.number() == err::DeviceUnavailable) return folder.status();

  // Otherwise a folder (perhaps none) and a last name: a pattern or a file.
  const auto [dir, last] = dospath::splitLastName(text);
  if (!dir.empty()) {
    Result<dospath::FullPath> where = listFolder(dir, m_path);
    if (!where) return where.status();
    Status moved = moveTo(*where);
    if (!moved) return moved;
  }
  if (last.empty()) return {};
  if (isWildcard(last)) {
    setPattern(std::string(last));
    return {};
  }
  for (int i = 0; i < listCount(); ++i) {
    if (dospath::equalsIgnoringCase(m_files->name(static_cast<std::size_t>(i)), last)) {
      setListIndex(i);
      return {};
    }
  }
  setListIndex(-1);
  return {};
}

std::string FileList::list(int index) const {
  if (index < 0 || index >= listCount()) return {};
  return std::string(m_files->name(static_cast<std::size_t>(index)));
}

void FileList::setListIndex(int index) {
  if (index < -1 || index >= listCount()) return;
  m_listIndex = index;
  if (auto* view = static_cast<QListView*>(widget())) {
    m_filling = true;
    makeCurrent(view, index);
    view->clearSelection();
    if (index >= 0) view->selectionModel()->select(view->model()->index(index, 0), QItemSelectionModel::Select);
    m_filling = false;
  }
}

void FileList::refresh() {
  const std::string selected = fileName();
  if (!show(m_path, Reading::Fresh)) return;
  for (int i = 0; i < listCount(); ++i) {
    if (m_files->name(static_cast<std::size_t>(i)) == selected) setListIndex(i);
  }
}

QWidget* FileList::createWidget(QWidget* parent) {
  m_events = std::make_unique<QObject>();
  auto* view = new FileView(parent);
  m_model = new FileModel(view);
  view->setModel(m_model);
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->setUniformItemSizes(true);
  // The selection is the list index; the focus mark alone (which Qt puts on
  // the first entry when the list takes the focus) selects nothing.
  QObject::connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, m_events.get(), [this, view] {
    if (m_filling) return;
    const QModelIndexList selected = view->selectionModel()->selectedIndexes();
    const int row = selected.isEmpty() ? -1 : selected.front().row();
    if (row == m_listIndex) return;
    m_listIndex = row;
    if (row >= 0 && onClick) onClick();
  });
  QObject::connect(view, &QListView::doubleClicked, m_events.get(), [this](const QModelIndex& index) {
    if (!index.isValid()) return;
    m_listIndex = index.row();
    if (onDblClick) onDblClick();
  });
  return view;
}

void FileList::fillWidget() {
  auto* view = static_cast<QListView*>(widget());
  m_filling = true;
  m_viewWaits = false;
  widget()->setProperty("pelmoraReading", false);
  if (m_pending) {
    // The names are still to be taken: the view stays empty (the window is
    // not held up) and fills from the event loop once the reading is done,
    // unless the list has moved on to another reading by then.
    m_model->show(std::make_shared<const ShownFiles>());
    m_viewWaits = true;
    widget()->setProperty("pelmoraReading", true);
    std::shared_ptr<const FolderReading> reading = m_pending;
    auto take = [this, reading] {
      if (m_pending == reading) settle();
    };
    if (reading->done() && reading->entries().size() > ManyNames) {
      // Read already (ahead, while the program started), and many: as with
      // a folder still being read, the window's first frame is drawn without
      // them.
      new AfterFirstPaint(view->viewport(), m_events.get(), std::move(take));
    } else {
      reading->whenDone(m_events.get(), std::move(take));
    }
    m_filling = false;
    return;
  }
  // All names at once: the model makes the text of a name only when the
  // view shows it (each name as the disk spells it: a"b.txt rather than its
  // DOS carrier).
  m_model->show(m_files);
  const int rows = m_model->rowCount();
  sayWhenComplete(rows);
  if (m_listIndex >= 0) {
    makeCurrent(view, m_listIndex);
    view->selectionModel()->select(m_model->index(m_listIndex, 0), QItemSelectionModel::Select);
  } else if (view->hasFocus() && rows > 0) {
    // Filled after it took the focus: the focus mark goes on the first entry
    // as it does when a filled list takes the focus, selecting nothing.
    view->selectionModel()->setCurrentIndex(m_model->index(0, 0), QItemSelectionModel::NoUpdate);
  }
  m_filling = false;
}

// The view's first filling, as its window is made, comes from the event loop
// once the reading is done (at once, when it is done already): the window
// is put on the screen first, and a folder still being read leaves the view
// empty meanwhile.
void FileList::syncWidget() { fillWidget(); }

}  // namespace pel::ui
