// The numbers the page and the program hand each other across the calls
// between JavaScript and WebAssembly, by the names the program's side gives
// them: StoreRequest::Kind and StoreNeed (platform/web/folder_store.h), Modifier,
// KeyAnswer and ScreenState (platform/web/page_protocol.h), pc::LockAnswer
// (platform/backend.h), NamesAnswer (setup::NamesOutcome, setup/names_import.h). tests/webjs checks that both sides agree.

// What the program changed in its folder (numbo_js_store's kind).
export const StoreKind = Object.freeze({ Put: 1, Append: 2, Remove: 3, Move: 4 });

// What a storage needs of a change (numbo_js_store_needs' answer): nothing
// at all, a call without the file's bytes, or the bytes too.
export const StoreNeed = Object.freeze({ Nothing: 0, Name: 1, Bytes: 2 });

// The modifier keys held with a key press (numbo_web_key's modifiers).
export const Modifier = Object.freeze({ Shift: 1, Ctrl: 2, Alt: 4, Meta: 8 });

// Bits of the program's answer to a key press or typed text.
export const KeyAnswer = Object.freeze({ Keep: 1, Typed: 2, Fullscreen: 4 });

// Bits of the program's answer when the page reads its screen.
export const ScreenState = Object.freeze({ Changed: 1, Graphics: 2 });

// What the editor answers to a names file (numbo_web_add_names).
export const NamesAnswer = Object.freeze({ Added: 1, NoneAdded: 2, Refused: 3, NotText: 4, Busy: 5 });

// The page's answer to the program's request for a lock.
export const LockAnswer = Object.freeze({ Held: 0, Busy: 1, NoLocking: 2 });
