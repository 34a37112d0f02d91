#pragma once
// The command link as the client programs use it: the editor's names, its
// commands, and the client operations and sequences, on whatever carries the
// link in a program (a text box, or the link control of a program that shows
// nothing).
//
//   Fetch text   open the link; nudge; send "?GetActiveFormContents";
//                switch to the reply item; read the reply
//   Fetch name   switch back to the command item; send "?GetFileName";
//                switch to the reply item; read the reply
//   Open a file  open the link; send the path (no nudge)
//   New window   open the link; nudge; send "?IsFirstTime"
//
// Every command the editor receives moves its save progress one step, so the
// number and order of the commands sent are part of the protocol.

#include <string>
#include <string_view>

#include "dde/link_carrier.h"
#include "rules/result.h"

namespace pel::link {

inline constexpr const char* Topic = "Pelhost|Form2";
inline constexpr const char* CommandItem = "text2";
inline constexpr const char* ReplyItem = "text1";
// The save receipt (not a command: it runs no dispatcher and moves no save
// progress). A program that has written a document fetched from the editor
// pokes the path it wrote into it; the editor closes a window after a save on
// close only once the receipt has come, so a failed save never loses the
// window's changes.
inline constexpr const char* ReceiptItem = "text3";
// The cut notice (read only, by request): after every content or name
// command, the path of the file the window described was loaded from when
// the window holds only its first 32,767 bytes (the load cut it there), else
// "". A program that would write that text over that file must not do so
// unasked: the rest of the file would be lost.
inline constexpr const char* CutItem = "text4";
// The room notice (read only, by request): how many more document windows
// the editor can open ("0" to "10").
inline constexpr const char* RoomItem = "text5";
// The identity notice (read only, by request): after every content or name
// command, the identity of the file the window described was loaded from,
// as the window noted it at its load and after each save receipt
// (files::identityText), else "". A program about to write that text over
// that file compares it with the file as it stands: another program wrote
// the file when they differ.
inline constexpr const char* IdentityItem = "text7";

// The hand-over (not a command: it runs no dispatcher and moves no save
// progress). `save`, having started pelstore for an untitled window, pokes
// pelstore's process id into it, so that the editor knows which program goes
// on with a save on close: only that program's fetch describes the window
// answered Yes, and the save is over when it ends without one (its dialog
// cancelled, killed).
inline constexpr const char* HandOverItem = "text6";

namespace command {
inline constexpr const char* Nudge = "?";
inline constexpr const char* IsFirstTime = "?IsFirstTime";
inline constexpr const char* GetActiveFormContents = "?GetActiveFormContents";
inline constexpr const char* GetFileName = "?GetFileName";
}  // namespace command

// The caption of a document window that has no file.
inline constexpr const char* Untitled = "--UNTITLED--";

// Whether an error number means the editor is not there (282) or did not
// answer in time (286).
inline bool editorMissing(int number) { return number == err::NoForeignApplication || number == err::LinkTimeout; }

// What a program that fetched the document (save, print) tells the user when
// a fetch failed with this error number: that no document seems to be open
// (282, 286), else an unknown error.
std::string fetchFailureMessage(int number);

// The client operations.
Status open(LinkCarrier& c);
Status send(LinkCarrier& c, std::string_view command);
Status switchToReply(LinkCarrier& c);
Status switchToCommand(LinkCarrier& c);
Status readReply(LinkCarrier& c);

// The client sequences. The reply is the carrier's text afterwards.
Status fetchText(LinkCarrier& c);
Status fetchName(LinkCarrier& c);
Status openFile(LinkCarrier& c, std::string_view path);
Status newWindow(LinkCarrier& c);
// After a successful write: switch to the receipt item and poke the path.
Status confirmSaved(LinkCarrier& c, std::string_view path);
// After pelstore was started as process `pid`: switch to the hand-over item
// and poke the process id.
Status handOver(LinkCarrier& c, int pid);
// After a fetch: switch to the cut notice and read it. The carrier's text is
// then the path of the file the fetched window was cut from, or "". An
// editor without the item (285) counts as one that cut nothing.
Status readCut(LinkCarrier& c);
// After a fetch: switch to the identity notice and read it. An editor
// without the item (285) counts as one that noted nothing ("").
Status readIdentity(LinkCarrier& c);

}  // namespace pel::link
