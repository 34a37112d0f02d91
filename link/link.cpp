/*
 * Runs the link's sequences on a LinkCarrier, whose text is both what gets poked and where a reply
 * lands. A sequence returns at its first failing step. Only open sets the topic, so the sequences
 * that merely switch items need an earlier open.
 */
#include "link.h"

namespace pel::link {
namespace {

Status switchTo(LinkCarrier& c, const char* item) {
  if (Status s = c.setLinkMode(LinkMode::None); !s) return s;
  // The item changes between taking the link down and making it again; the topic stays as open set
  // it.
  c.setLinkItem(item);
  return c.setLinkMode(LinkMode::Manual);
}

// A read-only item of the editor's; one the editor lacks (285) reads "".
Status readNotice(LinkCarrier& c, const char* item) {
  if (Status s = switchTo(c, item); !s) return s;
  Status s = readReply(c);
  // Only 285 turns into an empty notice; other errors reach the caller. The text is cleared so
  // that a document fetched earlier cannot pass for the notice.
  if (!s && s.number() == err::ForeignApplicationRefused) {
    c.setText("");
    return {};
  }
  return s;
}

}  // namespace

Status open(LinkCarrier& c) {
  c.setLinkTopic(Topic);
  c.setLinkItem(CommandItem);
  return c.setLinkMode(LinkMode::Manual);
}

Status send(LinkCarrier& c, std::string_view command) {
  c.setText(command);
  return c.linkPoke();
}

Status switchToReply(LinkCarrier& c) { return switchTo(c, ReplyItem); }
Status switchToCommand(LinkCarrier& c) { return switchTo(c, CommandItem); }
Status readReply(LinkCarrier& c) { return c.linkRequest(); }

Status fetchText(LinkCarrier& c) {
  if (Status s = open(c); !s) return s;
  if (Status s = send(c, command::Nudge); !s) return s;
  if (Status s = send(c, command::GetActiveFormContents); !s) return s;
  if (Status s = switchToReply(c); !s) return s;
  return readReply(c);
}

Status fetchName(LinkCarrier& c) {
  // fetchText leaves the carrier on the reply item; without this switch the command would be poked
  // there.
  if (Status s = switchToCommand(c); !s) return s;
  if (Status s = send(c, command::GetFileName); !s) return s;
  if (Status s = switchToReply(c); !s) return s;
  return readReply(c);
}

Status openFile(LinkCarrier& c, std::string_view path) {
  if (Status s = open(c); !s) return s;
  return send(c, path);
}

Status newWindow(LinkCarrier& c) {
  if (Status s = open(c); !s) return s;
  if (Status s = send(c, command::Nudge); !s) return s;
  return send(c, command::IsFirstTime);
}

Status readCut(LinkCarrier& c) { return readNotice(c, CutItem); }
Status readIdentity(LinkCarrier& c) { return readNotice(c, IdentityItem); }


Status confirmSaved(LinkCarrier& c, std::string_view path) {
  if (Status s = switchTo(c, ReceiptItem); !s) return s;
  // The path replaces the carrier's text, so a caller still needing the fetched document must have
  // copied it out.
  return send(c, path);
}

Status handOver(LinkCarrier& c, int pid) {
  if (Status s = switchTo(c, HandOverItem); !s) return s;
  return send(c, std::to_string(pid));
}

std::string fetchFailureMessage(int number) {
  const std::string n = std::to_string(number);
  if (editorMissing(number)) {
    return "There does not seem to be a document open. If there is, please report the bug and the error #" + n + ".";
  }
  return "Unknown Error #" + n + ". Please report this in the bug report. Quitting.";
}

}  // namespace pel::link
