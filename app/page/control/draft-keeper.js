// Keeps a draft of the unsaved project on disk, so that a crash, a kill or a power cut
// loses at most the last moments of work.
//
// The controller tells the keeper after every change whether the document holds unsaved
// changes and which version of it is on screen. A change is written `quietMs` after it,
// and while changes go on, at most once per `intervalMs`: never on every key, yet never
// more than about two seconds behind. When the changes stop being unsaved (saved, replaced,
// back to the saved state) the draft is removed. Writes and removals go out one at a time,
// in order; a failing write is reported once, until a write succeeds again, and is tried
// again every `retryMs` while a draft is owed (the disk may have room again, the folder
// may be free), so that the draft is not left waiting for the next edit.

const QUIET_MS = 300;
const INTERVAL_MS = 1000;
const RETRY_MS = 3000;

export class DraftKeeper {
  /**
   * `backend`: `saveDraft({ project, path, matrix }, { current })` and `discardDraft(id)` (no
   * id: this session's draft). `saveDraft` may resolve to false when it gave up because
   * `current()` turned false (the document changed meanwhile). `snapshot()` gives `{ project, path, matrix }` as they are now.
   * `report(failure)` shows a failure; `recovered()` says that a write succeeded after one
   * had failed.
   */
  constructor({
    backend,
    snapshot,
    report,
    recovered = () => {},
    quietMs = QUIET_MS,
    intervalMs = INTERVAL_MS,
    retryMs = RETRY_MS,
    clock = globalThis,
  }) {
    this.backend = backend;
    this.snapshot = snapshot;
    this.report = report;
    this.recovered = recovered;
    this.quietMs = quietMs;
    this.intervalMs = intervalMs;
    this.retryMs = retryMs;
    this.clock = clock;
    this.timer = null;
    this.tail = Promise.resolve();
    this.writing = false;
    this.lastStart = -Infinity;
    this.wanted = null; // the version that should be on disk; null when nothing should
    this.attempted = null; // the version last written, or tried: a failure waits for a change
    this.onDisk = false;
    this.failing = false;
    this.retry = null; // the timer of the next try after a failure
    this.leftover = null; // a restored draft of an earlier session, removed once superseded
  }

  /** After every change: whether there are unsaved changes, and the document's version. */
  update(unsaved, version) {
    if (!unsaved) {
      this.clear();
      return;
    }
    this.wanted = version;
    if (version !== this.attempted) this.schedule();
  }

  /**
   * The project on screen was restored from the draft `id` of an earlier session. That
   * draft stays until this session's own draft has replaced it, or the work is saved or
   * discarded.
   */
  adoptLeftover(id) {
    this.leftover = id;
  }

  /**
   * The project on screen is this session's own draft, which the host kept while the page
   * was loaded again: it is on disk, and goes when the work is saved or let go.
   */
  adoptOwn() {
    this.onDisk = true;
  }

  /**
   * The user let the changes go (Quit, "Discard"): removes this session's draft and a
   * restored one now, after a write under way has finished. With `waitMs`, waits no longer
   * than that for the writes and removals (a reply may be slow to come or lost).
   */
  async discardNow({ waitMs = null } = {}) {
    this.wanted = null;
    this.cancelTimer();
    const done = (async () => {
      while (this.writing) await this.tail;
      this.clear();
      await this.tail;
    })();
    if (waitMs === null) return done;
    let timer = null;
    const late = new Promise((resolve) => {
      timer = this.clock.setTimeout(resolve, waitMs);
    });
    await Promise.race([done, late]);
    this.clock.clearTimeout(timer);
    return undefined;
  }

  /** Resolves once every write and removal asked for so far has been done. */
  idle() {
    return this.tail;
  }

  dispose() {
    this.cancelTimer();
    this.cancelRetry();
  }

  // ---- inside ------------------------------------------------------------------

  now() {
    return this.clock.performance?.now?.() ?? Date.now();
  }

  cancelTimer() {
    if (this.timer !== null) this.clock.clearTimeout(this.timer);
    this.timer = null;
  }

  schedule() {
    if (this.timer !== null || this.writing) return; // the write under way reschedules
    const delay = Math.max(this.quietMs, this.lastStart + this.intervalMs - this.now());
    this.timer = this.clock.setTimeout(() => {
      this.timer = null;
      this.write();
    }, delay);
  }

  write() {
    const version = this.wanted;
    if (version === null || version === this.attempted) return;
    this.attempted = version;
    // Taken now, not when the change was made: the draft holds the latest state.
    const draft = this.snapshot();
    this.writing = true;
    this.lastStart = this.now();
    this.enqueue(async () => {
      try {
        const current = () => this.wanted === version;
        if ((await this.backend.saveDraft(draft, { current })) === false) {
          this.attempted = null; // abandoned for a newer version, which is written next
          return;
        }
        this.onDisk = true;
        if (this.failing) this.recovered();
        this.failing = false;
      } catch (failure) {
        if (!this.failing) this.report(failure);
        this.failing = true;
        this.retryLater();
        return;
      } finally {
        this.writing = false;
      }
      if (this.leftover !== null) {
        const id = this.leftover;
        this.leftover = null;
        await this.discard(id);
      }
    }).then(() => {
      // Saved meanwhile: the draft just written must go. Changed meanwhile: write again.
      if (this.wanted === null) this.clear();
      else if (this.wanted !== this.attempted) this.schedule();
    });
  }

  // While a draft is owed, the failed version is tried again after a while.
  retryLater() {
    this.cancelRetry();
    this.retry = this.clock.setTimeout(() => {
      this.retry = null;
      if (this.wanted === null || this.wanted !== this.attempted) return; // changed or saved
      this.attempted = null;
      if (this.timer === null && !this.writing) this.write();
    }, this.retryMs);
    this.retry?.unref?.(); // never what keeps a process (the page tests') alive
  }

  cancelRetry() {
    if (this.retry) this.clock.clearTimeout(this.retry);
    this.retry = null;
  }

  clear() {
    this.cancelRetry();
    this.wanted = null;
    this.attempted = null;
    this.cancelTimer();
    if (this.writing) return; // the write's end clears
    if (this.onDisk) {
      this.onDisk = false;
      this.enqueue(() => this.discard(undefined));
    }
    if (this.leftover !== null) {
      const id = this.leftover;
      this.leftover = null;
      this.enqueue(() => this.discard(id));
    }
  }

  async discard(id) {
    try {
      await this.backend.discardDraft(id);
    } catch (failure) {
      this.report(failure);
    }
  }

  enqueue(job) {
    this.tail = this.tail.then(job);
    return this.tail;
  }
}
