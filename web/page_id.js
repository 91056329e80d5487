// The name a page of the teacher's editor gives itself on numbo-server: the
// editor's lock belongs to one page, so a second tab of the same browser (the
// same session) finds the list open elsewhere, as a second desktop editor
// does. 32 hex digits, made at random as the page starts.
//
// A page that is reloaded (or started again after an import) hands its name
// to the next page of the same tab (the tab's sessionStorage), so that the
// lock it held is the new page's at once, whatever the server heard first:
// the old page's "give up the lock" or the new page's "take it". A page that
// may come back (the browser keeps it for Back) keeps its name to itself;
// a handed-over name is good for a short while only, and only once.

const HANDOVER = 'numbo-page-handover';
export const HANDOVER_MS = 30000;
export const PAGE_ID_DIGITS = 32; // lower-case hex, as numbo-server takes them
const PAGE_ID = new RegExp(`^[0-9a-f]{${PAGE_ID_DIGITS}}$`);

function newPageId(env) {
  const bytes = new Uint8Array(PAGE_ID_DIGITS / 2);
  env.crypto.getRandomValues(bytes);
  return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
}

// The page's name: the one the previous page of this tab handed over, or a
// new one.
export function takePageId(env, now = Date.now()) {
  try {
    const handed = JSON.parse(env.sessionStorage.getItem(HANDOVER));
    env.sessionStorage.removeItem(HANDOVER);
    if (handed && PAGE_ID.test(handed.id) && now - handed.at >= 0 && now - handed.at < HANDOVER_MS) {
      return handed.id;
    }
  } catch (e) {
    // no session storage, or nothing readable in it: a new name
  }
  return newPageId(env);
}

// The page goes for good: its name goes to the next page of the tab.
export function handOverPageId(env, id, now = Date.now()) {
  try {
    env.sessionStorage.setItem(HANDOVER, JSON.stringify({ id, at: now }));
  } catch (e) {
    // no session storage: the next page makes a name of its own
  }
}
