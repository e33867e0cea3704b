// Shows that file work is under way once it has taken longer than a moment: a progress
// cursor over the page and a status line, which assistive technology reads out. Work that
// ends sooner shows nothing, so quick opens and saves never flicker. The window keeps
// answering meanwhile (the files are read and written off the main thread), hence the
// progress cursor rather than the wait cursor.

import { el } from './dom.js';

/** How long work runs before the page says it is busy. */
export const BUSY_DELAY_MS = 300;

export class BusyIndicator {
  /**
   * `root` is the page's application element; the status line goes next to it, outside
   * what the view rebuilds.
   */
  constructor(root, { delayMs = BUSY_DELAY_MS, timers = globalThis } = {}) {
    this.root = root;
    this.delayMs = delayMs;
    this.timers = timers;
    this.running = []; // the texts of the work under way, oldest first
    this.shown = false;
    this.timer = null;
    this.line = null;
  }

  /** Runs `work()` and says `text` while it lasts beyond the delay; returns its result. */
  async during(text, work) {
    const entry = { text };
    this.statusLine();
    this.running.push(entry);
    this.update();
    try {
      return await work();
    } finally {
      this.running.splice(this.running.indexOf(entry), 1);
      this.update();
    }
  }

  /** Whether the page shows itself busy now. */
  get busy() {
    return this.shown;
  }

  update() {
    if (this.running.length === 0) {
      this.timers.clearTimeout(this.timer);
      this.timer = null;
      this.show(null);
    } else if (this.shown) {
      this.show(this.running.at(-1).text);
    } else if (this.timer === null) {
      this.timer = this.timers.setTimeout(() => {
        this.timer = null;
        if (this.running.length > 0) this.show(this.running.at(-1).text);
      }, this.delayMs);
    }
  }

  show(text) {
    const doc = this.root.ownerDocument;
    this.shown = text !== null;
    doc.documentElement.classList.toggle('busy', this.shown);
    if (this.shown) this.root.setAttribute('aria-busy', 'true');
    else this.root.removeAttribute('aria-busy');
    this.statusLine().textContent = text ?? '';
  }

  // Made with the first work and kept, empty while idle: a live region is read out when
  // its text changes, not when it appears.
  statusLine() {
    if (this.line === null) {
      this.line = el(this.root.ownerDocument, 'p', 'busy-status', undefined, { role: 'status' });
      this.root.after(this.line);
    }
    return this.line;
  }
}
