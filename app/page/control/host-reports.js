// What the page tells the host about itself: the menu state (marks and enabled items),
// whether Edit's Undo and Redo have anything to act on, and whether anything is unsaved
// (which decides whether closing the window asks first). Each is sent only when it
// differs from the last one sent, so reporting after every change costs a native call
// only when something the host shows changed.
//
//   const reports = new HostReports(backend);
//   reports.menu(menuState)     {scheme, legacyWeighted, enterEvidence, hasMatrix, theme,
//                               showDetails}, sent when it changed
//   reports.undo(undoState)     {canUndo, canRedo}, sent when it changed
//   reports.unsaved(flag)       the unsaved flag, sent when it changed; resolves once sent
//   reports.menuAgain(state)    the menu state even when unchanged: puts the native marks
//                               back to the page's after the native side flipped one
//   reports.unsavedTail         the promise of the last unsaved report

/** Whether `last` (null before the first report) has every value of `next`. */
function sameValues(last, next) {
  return last !== null && Object.keys(next).every((key) => next[key] === last[key]);
}

// Menu marks and enabled states are a convenience: not awaited, and a failure is not shown.
function sendQuietly(send) {
  try {
    Promise.resolve(send()).catch(() => {});
  } catch {
    // as above
  }
}

export class HostReports {
  constructor(backend) {
    this.backend = backend;
    this.lastMenu = null;
    this.lastUndo = null;
    this.lastUnsaved = null;
    this.unsavedTail = Promise.resolve();
  }

  menu(next) {
    if (sameValues(this.lastMenu, next)) return;
    this.lastMenu = next;
    sendQuietly(() => this.backend.setMenuState(next));
  }

  menuAgain(next) {
    this.lastMenu = null;
    this.menu(next);
  }

  undo(next) {
    if (sameValues(this.lastUndo, next)) return;
    this.lastUndo = next;
    sendQuietly(() => this.backend.setUndoState(next));
  }

  /** Sends the unsaved flag when it differs from the last one sent; reports stay in order. */
  unsaved(flag) {
    if (flag === this.lastUnsaved) return this.unsavedTail;
    this.lastUnsaved = flag;
    this.unsavedTail = this.unsavedTail.then(async () => {
      try {
        await this.backend.setUnsaved(flag);
      } catch {
        this.lastUnsaved = null;
        // A lost "true" would let the window close without asking: try it once more.
        if (!flag) return;
        try {
          await this.backend.setUnsaved(true);
          this.lastUnsaved ??= true;
        } catch {
          // Given up; the next change of the flag reports again.
        }
      }
    });
    return this.unsavedTail;
  }
}
