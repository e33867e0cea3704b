// What the page says to a screen reader without moving the focus: a change of leader, the
// result of an analysis. The text goes into a polite live region, which readers that
// follow live regions speak. Orca with WebKitGTK follows none and speaks only what takes
// the focus, so the focused rating cell's control, or the focused button of the page, is
// also put back as a fresh element described by the region: it is spoken again, with the
// text after its name. The description goes when the focus leaves it. (The page's
// listeners are delegated, so a copy acts as the original did; a dialog's buttons have
// their own and are left alone.)
//
//   const announcer = new Announcer(root);   // appends the region to the root
//   announcer.say(text)
//   announcer.clear()                        // a later same text is heard again

import { el } from './dom.js';
import { isCellItem } from './rating-cell.js';

const REGION_ID = 'announcement';

export class Announcer {
  constructor(root) {
    this.root = root;
    // The region exists before anything is said in it: readers announce changes of a
    // live region, not a region that arrives with its text.
    this.region = el(root.ownerDocument, 'div', 'live-region', undefined, {
      id: REGION_ID,
      role: 'status',
      'aria-live': 'polite',
      'aria-atomic': 'true',
    });
    root.append(this.region);
  }

  say(text) {
    this.region.textContent = text;
    const active = this.root.ownerDocument.activeElement;
    if (!active || !this.root.contains(active) || active.closest('dialog')) return;
    if (!isCellItem(active) && active.tagName !== 'BUTTON') return;
    const fresh = active.cloneNode(true);
    fresh.setAttribute('aria-describedby', REGION_ID);
    fresh.addEventListener('blur', () => fresh.removeAttribute('aria-describedby'), {
      once: true,
    });
    active.replaceWith(fresh);
    fresh.focus({ preventScroll: true });
  }

  clear() {
    this.region.textContent = '';
  }
}
