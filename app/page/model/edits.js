// The bookkeeper of the document: the one path by which it changes. An edit runs one
// operation of document.js, records what it changed in the history as an undoable step, and
// from those changes alone moves the unsaved flag, the counters, the scores and the panels;
// undo and redo, a project put in, a save and a restored draft move them here too. Nothing
// else in the page sets `dirty`, `docVersion` or `revision`.
//
// Each edit names the containers it may touch. They are copied shallowly before it runs and
// compared after, so a step holds exactly the fields and list items that changed; an edit
// that changed nothing leaves no step and changes nothing else either.

import {
  addEvidence,
  addHypothesis,
  cycleFlag,
  duplicateMatrix,
  markReviewed,
  markSeen,
  removeEvidence,
  removeHypothesis,
  setCell,
  setColumnWidth,
  setEvidenceDetail,
  setEvidenceName,
  setEvidenceNotes,
  setGrade,
  setHypothesisName,
  setIndicator,
  setMatrixName,
} from './document.js';
import {
  applyProject,
  applySaved,
  clearAnalyses,
  clearSources,
  currentMatrix,
  markStale,
  normaliseSelection,
  resetScores,
  switchMatrix,
} from './state.js';

// Where the page stands in a matrix: the containers above its rows, hypotheses and columns.
function within(state) {
  const project = state.project;
  const matrix = currentMatrix(state);
  return { project, matrix, owners: [project, project.matrices, matrix] };
}

function row(state, e) {
  const { matrix, owners } = within(state);
  const record = matrix.evidence[e];
  return record ? { record, owners: [...owners, matrix.evidence] } : null;
}

const rowWatch = (state, e) => {
  const r = row(state, e);
  return r ? [{ target: r.record, owners: r.owners }] : [];
};
const rowPlace = (state, e) => ({ row: currentMatrix(state).evidence[e] });
const matrixWatch = (state) => {
  const { project, matrix } = within(state);
  return [{ target: matrix, owners: [project, project.matrices] }];
};

// Hypotheses, column records and every row's values: what a column added or removed touches.
function columnWatch(state) {
  const { matrix, owners } = within(state);
  return [
    { target: matrix.hypotheses, owners },
    { target: matrix.columns, owners },
    ...matrix.evidence.map((record) => ({
      target: record.values,
      owners: [...owners, matrix.evidence, record],
    })),
  ];
}

/**
 * Every document edit by its handler's name: `run` the document operation, `watch` what it
 * may touch, `before`/`after` the row or hypothesis (records, not indices) to select when
 * the step is undone or redone, `effect` what a change makes of the rest of the page (see
 * EFFECTS), `group` what joins consecutive steps into one.
 */
export const EDITS = Object.freeze({
  setCell: {
    run: setCell,
    effect: 'scores',
    watch(state, e) {
      const r = row(state, e);
      return r ? [{ target: r.record.values, owners: [...r.owners, r.record] }] : [];
    },
    before: (state, e, h) => ({
      row: currentMatrix(state).evidence[e],
      hypothesis: currentMatrix(state).hypotheses[h],
    }),
  },
  setGrade: { run: setGrade, effect: 'scores', watch: rowWatch, before: rowPlace },
  setEvidenceName: { run: setEvidenceName, watch: rowWatch, before: rowPlace },
  setEvidenceNotes: { run: setEvidenceNotes, watch: rowWatch, before: rowPlace },
  setEvidenceDetail: { run: setEvidenceDetail, watch: rowWatch, before: rowPlace },
  cycleFlag: { run: cycleFlag, watch: rowWatch, before: rowPlace },
  // The mark and, when an indicator is seen, its date: one step.
  setIndicator: { run: setIndicator, effect: 'scores', watch: rowWatch, before: rowPlace },
  markSeen: { run: markSeen, effect: 'scores', watch: rowWatch, before: rowPlace },
  setHypothesisName: {
    run: setHypothesisName,
    watch(state, h) {
      const { matrix, owners } = within(state);
      const record = matrix.hypotheses[h];
      return record ? [{ target: record, owners: [...owners, matrix.hypotheses] }] : [];
    },
    before: (state, h) => ({ hypothesis: currentMatrix(state).hypotheses[h] }),
  },
  setMatrixName: { run: setMatrixName, watch: matrixWatch },
  markReviewed: { run: markReviewed, watch: matrixWatch },
  setColumnWidth: {
    run: setColumnWidth,
    // The widths one drag passes through, given the same gesture token, are one step.
    group: (state, h, pixels, gesture) => gesture ?? null,
    watch(state) {
      const { matrix, owners } = within(state);
      return [
        ...matrixWatch(state),
        { target: matrix.columns, owners },
        ...matrix.columns.map((record) => ({
          target: record,
          owners: [...owners, matrix.columns],
        })),
      ];
    },
    before: (state, h) => ({ hypothesis: currentMatrix(state).hypotheses[h] }),
  },
  addHypothesis: {
    run: addHypothesis,
    effect: 'columns',
    watch: columnWatch,
    after: (state) => ({ hypothesis: currentMatrix(state).hypotheses.at(-1) }),
  },
  removeHypothesis: {
    run: removeHypothesis,
    effect: 'columns',
    watch: columnWatch,
    before: (state, h) => ({ hypothesis: currentMatrix(state).hypotheses[h] }),
  },
  addEvidence: {
    run: addEvidence,
    effect: 'rows',
    watch(state) {
      const { project, matrix, owners } = within(state);
      return [
        { target: matrix.evidence, owners },
        { target: project, owners: [] },
      ];
    },
    after: (state) => ({ row: currentMatrix(state).evidence.at(-1) }),
  },
  removeEvidence: {
    run: removeEvidence,
    effect: 'rows',
    watch(state) {
      const { matrix, owners } = within(state);
      return [{ target: matrix.evidence, owners }];
    },
    before: rowPlace,
  },
  duplicateMatrix: {
    run: duplicateMatrix,
    effect: 'matrix',
    // The identities the source's rows and hypotheses get before they are copied belong to
    // the step too.
    watch(state) {
      const { project, matrix, owners } = within(state);
      return [
        { target: project.matrices, owners: [project] },
        ...matrix.hypotheses.map((record) => ({
          target: record,
          owners: [...owners, matrix.hypotheses],
        })),
        ...matrix.evidence.map((record) => ({
          target: record,
          owners: [...owners, matrix.evidence],
        })),
      ];
    },
  },
});

// What a recorded change makes of the rest of the page, by the edit's `effect`. Every
// change counts in `docVersion` and sets the unsaved flag from the history; an input of
// scoring also moves `revision`, which drops every score or analysis asked for before it.
const EFFECTS = {
  // A text, a flag, a width: nothing the scores read.
  text: () => {},
  // A rating or a grade: the held scores stay, shown stale, until fresh ones replace them.
  scores: (state) => scoreInputChanged(state, { columns: false }),
  // Rows added or removed: as a rating, and the selection stays on a row that exists.
  rows: (state) => {
    scoreInputChanged(state, { columns: false });
    normaliseSelection(state);
  },
  // Hypotheses added or removed: the held scores have the wrong width and go.
  columns: (state) => {
    scoreInputChanged(state, { columns: true });
    normaliseSelection(state);
  },
  // A matrix inserted after the one shown: the copy is shown.
  matrix: (state) => switchMatrix(state, state.activeMatrix + 1),
};

function scoreInputChanged(state, { columns }) {
  state.revision += 1;
  if (columns) resetScores(state);
  else markStale(state);
  clearAnalyses(state);
}

// The unsaved flag is the history's: whether the document differs from the saved one.
function followHistory(state, history) {
  state.dirty = history.dirty;
}

/**
 * Runs the document edit `name` with `args` and records its step in `history`; what the
 * step changed then moves the unsaved flag, the counters, the scores and the panels (see
 * EFFECTS). An edit that changed nothing, or changed the document back, leaves no step and
 * nothing else changed. Returns whether the document changed.
 */
export function runEdit(state, history, name, ...args) {
  const edit = EDITS[name];
  if (!edit) throw new Error(`no document edit named ${name}`);
  const matrix = currentMatrix(state);
  if (!matrix) return false;
  const watched = edit.watch(state, ...args).map((w) => ({ ...w, was: copyOf(w.target) }));
  const before = place(state, edit.before, args);
  edit.run(state, ...args);
  const changes = watched.flatMap(changesOf);
  if (changes.length === 0) return false;
  const effect = edit.effect ?? 'text';
  state.docVersion += 1;
  EFFECTS[effect](state);
  // Which sources the lead rests on reads the links too: any change ends that answer.
  clearSources(state);
  history.record({
    changes,
    scores: effect !== 'text' && effect !== 'matrix',
    group: edit.group?.(state, ...args) ?? null,
    before,
    // Redone, a step shows what it changed as undone it does, unless the change made
    // something new to show (an added row or column).
    after: place(state, edit.after ?? edit.before, args),
  });
  followHistory(state, history);
  return true;
}

/**
 * Puts a project into the state with an empty history, saved as it came: a document
 * opened, a new one, the worked example.
 */
export function putProject(state, history, path, project) {
  applyProject(state, path, project);
  history.reset(project);
  followHistory(state, history);
}

/**
 * A save begun with `ticket` at the history's `mark` has written `path`. The file holds the
 * document as it was when the save began, so that point of the history is the saved one:
 * undoing an edit made meanwhile does not make it unchanged. A refused save to another file
 * leaves no state of the history saved. Returns whether the save's path was taken.
 */
export function recordSave(state, history, ticket, mark, path) {
  const taken = applySaved(state, ticket, path);
  if (taken || path === state.path) history.markSaved(mark);
  else history.forgetSaved();
  followHistory(state, history);
  return taken;
}

/**
 * The project just put in is a draft of unsaved work: the file on disk is not it, so no
 * point of its history is the saved one and undo cannot make it look unchanged.
 */
export function adoptUnsaved(state, history) {
  history.forgetSaved();
  state.docVersion += 1;
  followHistory(state, history);
}

function place(state, locate, args) {
  const matrix = currentMatrix(state);
  return { matrix, ...(matrix && locate ? locate(state, ...args) : {}) };
}

function copyOf(target) {
  return Array.isArray(target) ? target.slice() : { ...target };
}

// The fields of a record that changed, or the one splice that turns the old list into the new.
function changesOf({ target, owners, was }) {
  if (!Array.isArray(target)) {
    const changes = [];
    for (const key of Object.keys(target)) {
      if (was[key] !== target[key])
        changes.push({ target, owners, key, before: was[key], after: target[key] });
    }
    return changes;
  }
  let start = 0;
  const shorter = Math.min(was.length, target.length);
  while (start < shorter && was[start] === target[start]) start += 1;
  let end = 0;
  while (end < shorter - start && was[was.length - 1 - end] === target[target.length - 1 - end])
    end += 1;
  if (start === was.length && start === target.length) return [];
  if (was.length - start - end === 1 && target.length - start - end === 1) {
    return [{ target, owners, key: start, before: was[start], after: target[start] }];
  }
  return [
    {
      target,
      owners,
      index: start,
      removed: was.slice(start, was.length - end),
      inserted: target.slice(start, target.length - end),
    },
  ];
}

/** Undoes the last step and brings the page state in line; returns the step or null. */
export function undoEdit(state, history) {
  return settle(state, history, history.undo.bind(history), 'before');
}

/** Redoes the next step and brings the page state in line; returns the step or null. */
export function redoEdit(state, history) {
  return settle(state, history, history.redo.bind(history), 'after');
}

// After an undo or redo: show the matrix where the step happened, select what it changed,
// and move the counters as an edit does, so late results for the replaced document drop.
function settle(state, history, apply, side) {
  const shown = currentMatrix(state);
  const columns = shown?.hypotheses.length;
  const step = apply();
  if (!step) return null;
  const where = step[side];
  const matrices = state.project.matrices;
  let index = matrices.indexOf(where.matrix);
  if (index < 0) index = matrices.indexOf(shown);
  if (index < 0) index = Math.min(state.activeMatrix, matrices.length - 1);
  state.docVersion += 1;
  if (step.scores) state.revision += 1;
  if (matrices[index] !== shown) {
    state.activeMatrix = index;
    state.generation += 1;
    resetScores(state);
    state.selection = null;
  } else if (currentMatrix(state)?.hypotheses.length !== columns) {
    resetScores(state);
  } else if (step.scores) {
    markStale(state);
  }
  if (step.scores || matrices[index] !== shown) clearAnalyses(state);
  clearSources(state);
  select(state, where);
  normaliseSelection(state);
  followHistory(state, history);
  return step;
}

function select(state, { row, hypothesis }) {
  const matrix = currentMatrix(state);
  if (!matrix) return;
  const e = row ? matrix.evidence.indexOf(row) : -1;
  const h = hypothesis ? matrix.hypotheses.indexOf(hypothesis) : -1;
  if (e < 0 && h < 0) return;
  const current = state.selection ?? { evidence: 0, hypothesis: 0 };
  state.selection = {
    evidence: e >= 0 ? e : current.evidence,
    hypothesis: h >= 0 ? h : current.hypothesis,
  };
}
