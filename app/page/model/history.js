// Undo and redo of document changes.
//
// A step keeps only what changed, as a list of changes to the live records of the project:
//   { target, key, before, after }          a field of a record (or one entry of a list)
//   { target, index, removed, inserted }    a splice of a list
// plus whatever the caller wants back with it (where it happened), and optionally a `group`:
// a step recorded right after one of the same group joins it (one drag of a column's edge
// is one step however many widths it passed through). A removed row stays in its
// step and is put back as the same object, so undoing and redoing in order always finds the
// document exactly as the step left it, and later steps still name live records.
//
// Every change also lists its `owners`, the containers above its target from the project
// down. Whether the document differs from the saved one is then decided by looking only at
// what the steps between the two points touched, never by copying the project.

/** How many steps are kept; recording one more drops the oldest. */
export const HISTORY_LIMIT = 1000;

export class History {
  #limit;
  #root = null;
  #steps = [];
  #dropped = 0; // steps dropped from the front, so positions stay absolute
  #position = 0; // absolute number of steps applied
  #saved = 0; // absolute position of the saved document; null when no longer reachable
  #dirty = false;

  constructor(limit = HISTORY_LIMIT) {
    this.#limit = limit;
  }

  /** Starts an empty history for `project`, which is the saved document. */
  reset(project) {
    this.#root = project ?? null;
    this.#steps = [];
    this.#dropped = 0;
    this.#position = 0;
    this.#saved = 0;
    this.#dirty = false;
  }

  /** Adds a step that has just been applied; the steps that could have been redone go. */
  record(step) {
    const index = this.#position - this.#dropped;
    this.#steps.length = index;
    const last = this.#steps[index - 1];
    if (step.group != null && last?.group === step.group && this.#saved !== this.#position) {
      join(last, step);
      this.#update();
      return;
    }
    if (this.#saved !== null && this.#saved > this.#position) this.#saved = null;
    this.#steps.push(step);
    this.#position += 1;
    if (this.#steps.length > this.#limit) {
      this.#steps.shift();
      this.#dropped += 1;
      if (this.#saved !== null && this.#saved < this.#dropped) this.#saved = null;
    }
    this.#update();
  }

  get canUndo() {
    return this.#position > this.#dropped;
  }

  get canRedo() {
    return this.#position - this.#dropped < this.#steps.length;
  }

  /** Steps that can be undone. */
  get size() {
    return this.#position - this.#dropped;
  }

  /** Undoes the last step and returns it, or null when there is none. */
  undo() {
    if (!this.canUndo) return null;
    this.#position -= 1;
    const step = this.#steps[this.#position - this.#dropped];
    for (let i = step.changes.length - 1; i >= 0; i -= 1)
      applyChange(step.changes[i], step.changes[i].target, false);
    this.#update();
    return step;
  }

  /** Applies the next undone step again and returns it, or null when there is none. */
  redo() {
    if (!this.canRedo) return null;
    const step = this.#steps[this.#position - this.#dropped];
    for (const change of step.changes) applyChange(change, change.target, true);
    this.#position += 1;
    this.#update();
    return step;
  }

  /**
   * Where the history stands now, for `markSaved` once a save begun here has finished: the
   * document may have been edited, undone or redone meanwhile.
   */
  mark() {
    return Object.freeze({ position: this.#position, step: this.#stepBefore(this.#position) });
  }

  /**
   * The document as it stood at `at` (a `mark`; now when left out) is the saved one. A mark
   * whose steps have since been dropped or replaced by new ones names no reachable state:
   * then no state counts as saved.
   */
  markSaved(at = this.mark()) {
    const reachable =
      at.position >= this.#dropped && at.position <= this.#dropped + this.#steps.length;
    this.#saved = reachable && this.#stepBefore(at.position) === at.step ? at.position : null;
    this.#update();
  }

  /** No state of the history is the saved one any more (another file was written). */
  forgetSaved() {
    this.#saved = null;
    this.#update();
  }

  #stepBefore(position) {
    return position > this.#dropped ? this.#steps[position - this.#dropped - 1] : null;
  }

  /** Whether the document differs from the one last saved or opened. */
  get dirty() {
    return this.#dirty;
  }

  #update() {
    if (this.#saved === null) this.#dirty = true;
    else if (this.#saved === this.#position) this.#dirty = false;
    else this.#dirty = !this.#sameAsSaved();
  }

  // Rebuilds, as shallow copies, only the containers the steps between the saved point and
  // now touched, as they were at the saved point; then compares the project with that.
  #sameAsSaved() {
    const then = new Map();
    const marked = new Set();
    const thenCopy = (target) => {
      let copy = then.get(target);
      if (!copy) {
        copy = Array.isArray(target) ? target.slice() : { ...target };
        then.set(target, copy);
      }
      return copy;
    };
    const visit = (change, forward) => {
      applyChange(change, thenCopy(change.target), forward);
      marked.add(change.target);
      for (const owner of change.owners) marked.add(owner);
    };
    const from = this.#saved - this.#dropped;
    const to = this.#position - this.#dropped;
    if (to > from) {
      for (let s = to - 1; s >= from; s -= 1) {
        const { changes } = this.#steps[s];
        for (let i = changes.length - 1; i >= 0; i -= 1) visit(changes[i], false);
      }
    } else {
      for (let s = to; s < from; s += 1)
        for (const change of this.#steps[s].changes) visit(change, true);
    }
    return sameContent(this.#root, this.#root, then, marked);
  }
}

// `next` happened right after `step`: one step that goes from before the first to after the
// second. A field set twice keeps its first `before` and its last `after`.
function join(step, next) {
  for (const change of next.changes) {
    const latest = step.changes.findLast((c) => c.target === change.target);
    if ('key' in change && latest && latest.key === change.key) latest.after = change.after;
    else step.changes.push(change);
  }
  step.after = next.after;
}

function applyChange(change, target, forward) {
  if ('key' in change) {
    const value = forward ? change.after : change.before;
    // A field the step added (a record's identity, a row's first indicator mark) goes
    // again, rather than staying as undefined.
    if (value === undefined && !Array.isArray(target)) delete target[change.key];
    else target[change.key] = value;
    return;
  }
  const [out, into] = forward
    ? [change.removed, change.inserted]
    : [change.inserted, change.removed];
  spliceList(target, change.index, out.length, into);
}

// Array.prototype.splice with the items as a list: spreading thousands of rows into
// arguments could pass the engine's argument limit.
function spliceList(list, index, count, items) {
  const tail = list.slice(index + count);
  list.length = index;
  for (const item of items) list.push(item);
  for (const item of tail) list.push(item);
}

// `a` names a value as it was at the saved point (its content in `then` when a step touched
// it), `b` the value now. A container no step touched, nor anything below it, is the same.
function sameContent(a, b, then, marked) {
  if (a === b && !marked.has(a)) return true;
  if (!isContainer(a) || !isContainer(b)) return a === b;
  const was = then.get(a) ?? a;
  if (Array.isArray(was) !== Array.isArray(b)) return false;
  const keys = Object.keys(was);
  if (keys.length !== Object.keys(b).length) return false;
  for (const key of keys) {
    if (!Object.hasOwn(b, key) || !sameContent(was[key], b[key], then, marked)) return false;
  }
  return true;
}

function isContainer(value) {
  return typeof value === 'object' && value !== null;
}
