#pragma once
// A text the link's client received, kept where it arrived: in the bus
// message itself, so that a document of many megabytes is not copied out of
// it before the program uses it. A text a program sets itself is held as its
// own string.
//
//   pel::dde::HeldText t = link.requestHeld().value();
//   write(fd, t.view().data(), t.view().size());   // straight from the message
//
// view() stays valid as long as the HeldText (or a move of it) lives.

#include <memory>
#include <string>
#include <string_view>

namespace pel::dde {

class HeldText {
 public:
  HeldText() = default;
  explicit HeldText(std::string text) : m_own(std::move(text)) {}
  // `view` lies inside what `keep` keeps alive (a bus message).
  HeldText(std::shared_ptr<const void> keep, std::string_view view) : m_keep(std::move(keep)), m_view(view) {}

  std::string_view view() const { return m_keep ? m_view : std::string_view(m_own); }
  std::size_t size() const { return view().size(); }
  bool empty() const { return view().empty(); }
  // Whether the text is the message's own bytes (no copy was made).
  bool inMessage() const { return m_keep != nullptr; }

 private:
  std::string m_own;
  std::shared_ptr<const void> m_keep;
  std::string_view m_view;
};

}  // namespace pel::dde
