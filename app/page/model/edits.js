// The document edits as undoable steps: runs one edit of state.js, records what it changed
// in the history, and puts the page state in order after an undo or a redo.
//
// Each edit names the containers it may touch. They are copied shallowly before it runs and
// compared after, so a step holds exactly the fields and list items that changed; an edit
// that changed nothing leaves no step.

import {
  addEvidence,
  addHypothesis,
  clearDecisive,
  clearRobustness,
  currentMatrix,
  cycleFlag,
  duplicateMatrix,
  markReviewed,
  markStale,
  normaliseSelection,
  removeEvidence,
  removeHypothesis,
  resetScores,
  setCell,
  setColumnWidth,
  setEvidenceDetail,
  setEvidenceName,
  setEvidenceNotes,
  setGrade,
  setHypothesisName,
  setMatrixName,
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
 * Every document edit by its handler's name: `run` the state operation, `watch` what it may
 * touch, `before`/`after` the row or hypothesis (records, not indices) to select when the
 * step is undone or redone, `scores` whether it changes an input of scoring, `group` what
 * joins consecutive steps into one.
 */
export const EDITS = Object.freeze({
  setCell: {
    run: setCell,
    scores: true,
    watch(state, e) {
      const r = row(state, e);
      return r ? [{ target: r.record.values, owners: [...r.owners, r.record] }] : [];
    },
    before: (state, e, h) => ({
      row: currentMatrix(state).evidence[e],
      hypothesis: currentMatrix(state).hypotheses[h],
    }),
  },
  setGrade: { run: setGrade, scores: true, watch: rowWatch, before: rowPlace },
  setEvidenceName: { run: setEvidenceName, watch: rowWatch, before: rowPlace },
  setEvidenceNotes: { run: setEvidenceNotes, watch: rowWatch, before: rowPlace },
  setEvidenceDetail: { run: setEvidenceDetail, watch: rowWatch, before: rowPlace },
  cycleFlag: { run: cycleFlag, watch: rowWatch, before: rowPlace },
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
    scores: true,
    watch: columnWatch,
    after: (state) => ({ hypothesis: currentMatrix(state).hypotheses.at(-1) }),
  },
  removeHypothesis: {
    run: removeHypothesis,
    scores: true,
    watch: columnWatch,
    before: (state, h) => ({ hypothesis: currentMatrix(state).hypotheses[h] }),
  },
  addEvidence: {
    run: addEvidence,
    scores: true,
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
    scores: true,
    watch(state) {
      const { matrix, owners } = within(state);
      return [{ target: matrix.evidence, owners }];
    },
    before: rowPlace,
  },
  duplicateMatrix: {
    run: duplicateMatrix,
    watch: (state) => [{ target: state.project.matrices, owners: [state.project] }],
  },
});

/**
 * Runs the document edit `name` with `args` and records its step in `history`. The state
 * operation keeps its own bookkeeping; `dirty` then follows the history, so an edit that
 * changed nothing, or changed the document back, leaves it as saved. Returns whether the
 * document changed.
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
  if (changes.length > 0) {
    history.record({
      changes,
      scores: Boolean(edit.scores),
      group: edit.group?.(state, ...args) ?? null,
      before,
      // Redone, a step shows what it changed as undone it does, unless the change made
      // something new to show (an added row or column).
      after: place(state, edit.after ?? edit.before, args),
    });
  }
  state.dirty = history.dirty;
  return changes.length > 0;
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
  if (step.scores || matrices[index] !== shown) {
    clearDecisive(state);
    clearRobustness(state);
  }
  select(state, where);
  normaliseSelection(state);
  state.dirty = history.dirty;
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
