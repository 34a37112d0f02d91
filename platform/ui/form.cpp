#include "ui/form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QFile>
#include <QIcon>
#include <QPixmap>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <map>

#include "ui/application.h"
#include "ui/fit_to_screen.h"
#include "ui/control.h"
#include "ui/fonts_ahead.h"
#include "ui/form_keys.h"
#include "ui/form_window.h"
#include "ui/picture.h"
#include "ui/qt_convert.h"
#include "ui/screen.h"

namespace pel::ui {

namespace {

// The forms whose load or close request runs, innermost last.
std::vector<Form*>& actingForms() {
  static std::vector<Form*> forms;
  return forms;
}

struct Acting {
  explicit Acting(Form* f) : form(f) { actingForms().push_back(f); }
  ~Acting() { std::erase(actingForms(), form); }
  Form* form;
};

// The form window shown last.
QPointer<QWidget>& lastShown() {
  static QPointer<QWidget> window;
  return window;
}

}  // namespace

Form::Form(std::string name) : m_name(std::move(name)), m_caption(m_name) {}

Form::~Form() {
  if (m_window) m_window->release();
}

void Form::setBorderStyle(BorderStyle style) { m_border = style; }
void Form::setControlBox(bool on) { m_controlBox = on; }
void Form::setMinButton(bool on) { m_minButton = on; }
void Form::setMaxButton(bool on) { m_maxButton = on; }
void Form::setShowInTaskbar(bool on) { m_showInTaskbar = on; }

namespace {

// One icon for each picture, decoded once and shared by every window that
// shows it: a QIcon made afresh decodes its file again, and the pictures the
// window system is given, scaled from it, stay in Qt's picture cache under
// that icon's own key.
const QIcon& sharedIcon(const std::string& resourcePath) {
  static std::map<std::string, QIcon> icons;
  auto it = icons.find(resourcePath);
  if (it == icons.end()) {
    QIcon icon(QPixmap::fromImage(readPicture(resourcePath)));
    // The small drawing of the same picture, where there is one.
    if (const std::size_t dot = resourcePath.rfind('.'); dot != std::string::npos) {
      const std::string smallPath = resourcePath.substr(0, dot) + "_16" + resourcePath.substr(dot);
      if (QFile::exists(QString::fromStdString(smallPath))) icon.addPixmap(QPixmap::fromImage(readPicture(smallPath)));
    }
    it = icons.emplace(resourcePath, icon).first;
  }
  return it->second;
}

}  // namespace

void Form::setIcon(std::string resourcePath) {
  m_icon = std::move(resourcePath);
  if (m_window) m_window->setWindowIcon(sharedIcon(m_icon));
}

void Form::setFont(Font font) {
  m_font = std::move(font);
  if (m_window) m_window->setFont(qt::font(m_font));
}

void Form::setBackColor(Color c) { m_back = c; }
void Form::setForeColor(Color c) { m_fore = c; }

void Form::setCaption(std::string caption) {
  m_caption = std::move(caption);
  if (m_window) m_window->setWindowTitle(qt::str(m_caption));
  for (Control* c : m_controls) c->updateAccessibleName();
}

namespace {

// Border and title bar around the inside, in pixels, once the window system
// has told us (0 before, and always without a window manager).
QSize frameExtra(const QWidget* w) {
  if (!w || !w->isVisible()) return {0, 0};
  QRect frame = w->frameGeometry();
  QRect inside = w->geometry();
  return {std::max(0, frame.width() - inside.width()), std::max(0, frame.height() - inside.height())};
}

// Raises and activates a window, asking the window system only for what it
// does not already have: a scan shows every window at each command, and the
// screenless platform of tests and benchmarks cannot raise at all.
void bringToFront(QWidget* w) {
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) w->raise();
  if (!w->isActiveWindow()) w->activateWindow();
}

}  // namespace

Twips Form::left() const {
  if (m_window && m_window->isVisible()) return fromPixelsX(m_window->frameGeometry().x());
  return m_bounds.left;
}

Twips Form::top() const {
  if (m_window && m_window->isVisible()) return fromPixelsY(m_window->frameGeometry().y());
  return m_bounds.top;
}

Twips Form::width() const {
  if (m_window && m_window->isVisible()) return fromPixelsX(m_window->frameGeometry().width());
  return m_bounds.width;
}

Twips Form::height() const {
  if (m_window && m_window->isVisible()) return fromPixelsY(m_window->frameGeometry().height());
  return m_bounds.height;
}

Twips Form::scaleWidth() const {
  if (m_window) return fromPixelsX(m_window->width());
  return m_bounds.width;
}

Twips Form::scaleHeight() const {
  if (m_window) return fromPixelsY(m_window->height());
  return m_bounds.height;
}

void Form::setBounds(Bounds b) {
  m_bounds = b;
  applyGeometry();
}

void Form::setLeft(Twips v) { setBounds({v, top(), width(), height()}); }
void Form::setTop(Twips v) { setBounds({left(), v, width(), height()}); }
void Form::setWidth(Twips v) { setBounds({left(), top(), v, height()}); }
void Form::setHeight(Twips v) { setBounds({left(), top(), width(), v}); }

void Form::setClientSize(Twips w, Twips h) {
  QSize extra = frameExtra(m_window);
  setBounds({left(), top(), w + fromPixelsX(extra.width()), h + fromPixelsY(extra.height())});
}

void Form::applyGeometry() {
  if (!m_window) return;
  QSize extra = frameExtra(m_window);
  m_extraW = extra.width();
  m_extraH = extra.height();
  // The design place, unless the window would run past the work area there.
  const QRect design(toPixelsX(m_bounds.left), toPixelsY(m_bounds.top), toPixelsX(m_bounds.width),
                     toPixelsY(m_bounds.height));
  const QRect place = fitToWorkArea(design, workAreaFor(design));
  int w = std::max(1, place.width() - extra.width());
  int h = std::max(1, place.height() - extra.height());
  m_window->move(place.topLeft());
  if (m_border == BorderStyle::Sizable) {
    m_window->resize(w, h);
  } else {
    m_window->setFixedSize(w, h);
  }
}

void Form::setWindowState(WindowState state) {
  m_state = state;
  if (!m_window || !m_window->isVisible()) return;
  switch (state) {
    case WindowState::Minimized: m_window->showMinimized(); break;
    case WindowState::Maximized: m_window->showMaximized(); break;
    case WindowState::Normal: m_window->showNormal(); break;
  }
}

WindowState Form::windowState() const {
  if (m_window && m_window->isVisible()) {
    if (m_window->isMinimized()) return WindowState::Minimized;
    if (m_window->isMaximized()) return WindowState::Maximized;
    return WindowState::Normal;
  }
  return m_state;
}

void Form::load() {
  if (m_loaded || m_inLoad) return;
  m_loaded = true;
  m_inLoad = true;
  Acting acting(this);
  if (onLoad) onLoad();
  m_inLoad = false;
}

void Form::makeWindow() {
  if (m_window) return;
  Qt::WindowFlags flags = Qt::Window;
  if (m_border == BorderStyle::None) {
    flags = (m_showInTaskbar ? Qt::Window : Qt::SplashScreen) | Qt::FramelessWindowHint;
  } else {
    if (!m_showInTaskbar) flags = Qt::Tool;
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (m_controlBox) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (m_controlBox && m_minButton) flags |= Qt::WindowMinimizeButtonHint;
    if (m_controlBox && m_maxButton) flags |= Qt::WindowMaximizeButtonHint;
  }
  m_window = new FormWindow(*this, flags);
  m_window->setObjectName(qt::str(m_name));
  m_window->setProperty("pelmoraDialog", m_border == BorderStyle::FixedDialog);
  m_window->setWindowTitle(qt::str(m_caption));
  if (!m_icon.empty()) m_window->setWindowIcon(sharedIcon(m_icon));
  m_window->setFont(qt::font(m_font));
  // The form's colours reach its controls through the window's palette, but
  // only where a control draws with them. Every widget under a palette of
  // its own is given a palette of its own, and the style keeps the pictures
  // it draws (scroll bars, frames) in Qt's picture cache under a key of that
  // palette, key and picture staying after the window has gone: a window
  // opened again and again would leave a trail of them. A window of text
  // boxes only paints its own background and leaves the palette as it is.
  QPalette pal = m_window->palette();
  QColor back = qt::color(m_back, pal);
  if (std::any_of(m_controls.begin(), m_controls.end(), [](Control* c) { return c->drawsWithFormColours(); })) {
    pal.setColor(QPalette::Window, back);
    pal.setColor(QPalette::WindowText, qt::color(m_fore, pal));
    m_window->setPalette(pal);
    m_window->setAutoFillBackground(true);
  } else {
    m_window->setBackground(back);
  }
  applyGeometry();
  // Controls take part in the tab order by their tab index, then by creation.
  std::vector<Control*> ordered = m_controls;
  std::stable_sort(ordered.begin(), ordered.end(), [](Control* a, Control* b) {
    int ia = a->tabIndex() < 0 ? 1 << 20 : a->tabIndex();
    int ib = b->tabIndex() < 0 ? 1 << 20 : b->tabIndex();
    return ia < ib;
  });
  for (Control* c : ordered) c->materialize(m_window);
  QWidget* previous = nullptr;
  for (Control* c : ordered) {
    QWidget* w = c->widget();
    if (!w || w->focusPolicy() == Qt::NoFocus) continue;
    if (previous) QWidget::setTabOrder(previous, w);
    previous = w;
  }
  installKeys(m_window, m_keys);
  // The controls' text is laid out as the window shows: the font
  // configuration must be read by then, and read once.
  waitForFonts();
}

QWidget* Form::window() {
  makeWindow();
  return m_window;
}

void Form::show() {
  m_loadingToShow = true;
  load();
  m_loadingToShow = false;
  if (!m_loaded) return;
  present();
}

QWidget* Form::ownerWindow(const Form* except) {
  const std::vector<Form*> acting = actingForms();
  for (auto it = acting.rbegin(); it != acting.rend(); ++it) {
    Form* f = *it;
    if (f == except) continue;
    if (!f->visible() && f->m_inLoad && f->m_loadingToShow && f->m_shownForLoadBoxes) f->present();
    if (f->visible()) return f->m_window;
  }
  QWidget* active = QApplication::activeWindow();
  if (active && (!except || active != except->m_window)) return active;
  QWidget* last = lastShown();
  if (last && last->isVisible() && (!except || last != except->m_window)) return last;
  return nullptr;
}

// A dialog stands over the window it belongs to, on X11 and Wayland alike.
void Form::belongTo(const Form* except) {
  QWidget* owner = ownerWindow(except);
  if (!owner || owner == m_window) return;
  m_window->winId();
  if (QWindow* w = m_window->windowHandle()) w->setTransientParent(owner->windowHandle());
}

void Form::present() {
  if (m_window && m_window->isVisible()) {
    // Showing a shown window brings it to the front and leaves its state.
    bringToFront(m_window);
    return;
  }
  bool first = !m_window;
  makeWindow();
  if (first && Application::exists()) {
    switch (Application::instance().takeStartStyle()) {
      case 0: return;  // started hidden
      case 2:
      case 6:
      case 7: m_state = WindowState::Minimized; break;
      case 3: m_state = WindowState::Maximized; break;
      default: break;
    }
  }
  switch (m_state) {
    case WindowState::Minimized: m_window->showMinimized(); break;
    case WindowState::Maximized: m_window->showMaximized(); break;
    case WindowState::Normal: m_window->show(); break;
  }
  // The window system may only now tell the size of the border and title bar.
  handleFrameKnown();
  bringToFront(m_window);
  lastShown() = m_window;
}

void Form::handleFrameKnown() {
  QSize extra = frameExtra(m_window);
  if (extra.width() == m_extraW && extra.height() == m_extraH) return;
  applyGeometry();
}

void Form::showModal() {
  load();
  if (!m_loaded) return;
  makeWindow();
  // A dialog to the window system: decorated and kept in front as one.
  if (m_border != BorderStyle::None) {
    m_window->setWindowFlags((m_window->windowFlags() & ~Qt::WindowType_Mask) | Qt::Dialog);
  }
  m_window->setWindowModality(Qt::ApplicationModal);
  belongTo(this);
  m_window->show();
  lastShown() = m_window;
  handleFrameKnown();
  bringToFront(m_window);
  QEventLoop loop;
  m_modalLoop = &loop;
  if (visible()) loop.exec(QEventLoop::DialogExec);
  m_modalLoop = nullptr;
}

void Form::hide() {
  if (m_window) m_window->hide();
  if (m_modalLoop) m_modalLoop->quit();
}

bool Form::visible() const { return m_window && m_window->isVisible(); }

bool Form::unload() {
  if (!m_loaded) return true;
  return handleCloseRequest();
}

bool Form::handleCloseRequest() {
  {
    Acting acting(this);
    if (onCloseRequest && onCloseRequest()) return false;
  }
  m_loaded = false;
  if (m_window) {
    m_bounds = {left(), top(), width(), height()};
    for (Control* c : m_controls) c->materialize(nullptr);
    FormWindow* w = m_window;
    m_window = nullptr;
    w->release();
  }
  if (m_modalLoop) m_modalLoop->quit();
  return true;
}

void Form::handleResized() {
  if (onResize) onResize();
}

void Form::addKey(Key key, std::function<void()> handler) {
  m_keys.emplace_back(key, handler);
  if (m_window) installKeys(m_window, {{key, std::move(handler)}});
}

void Form::addControl(Control* c) {
  m_controls.push_back(c);
  if (m_window) c->materialize(m_window);
}

void Form::removeControl(Control* c) { std::erase(m_controls, c); }

Control* Form::findControl(const std::string& name) const {
  QString wanted = qt::str(name);
  for (Control* c : m_controls) {
    if (qt::str(c->name()).compare(wanted, Qt::CaseInsensitive) == 0) return c;
  }
  return nullptr;
}

}  // namespace pel::ui
