// Event wiring of the view: one delegated listener per kind of event on the `div.ui`
// container, so that a rebuild of tens of thousands of cells attaches nothing. Every
// listener calls one of the controller's handlers; the view never edits the state itself.
// The handlers and state of the container's last render are its binding.
//
// Text fields (names, the rating panel's notes) are committed through the handlers
// before anything that could lose or misplace what was typed: a rebuild, a click on a
// button, a change of focus.

import { MIN_COLUMN_WIDTH, STORED_COLUMN_WIDTH } from '../model/column-widths.js';
import { currentMatrix } from '../model/state.js';
import { isTextField, sameText } from './dom.js';
import { focusTarget } from './rating-cell.js';
import {
  KEY,
  PANEL_DETAIL_KINDS,
  TABLE_DETAIL_KINDS,
  indexOfKey,
  isWhole,
  keyKind,
} from '../model/keys.js';
import { followScrollIn } from './view-window.js';

// The handlers and state of the last render of each container, read by its listeners.
const bindings = new WeakMap();

/**
 * Makes `state` and `handlers` the ones the container's listeners use; `redraw` renders
 * the container again as its last render did.
 */
export function bind(ui, state, handlers, redraw) {
  bindings.set(ui, { state, handlers, redraw });
}

/** The container's binding: `{state, handlers, redraw}` of its last render, or undefined. */
export function bindingOf(ui) {
  return bindings.get(ui);
}

// ---- Commit of the focused field -------------------------------------------------

// The text fields of the matrix and the panel by key kind: the list of the matrix the
// index names, the field the text goes to, and how the handlers store it.
const TEXT_FIELDS = {
  [KEY.hypothesisName]: ['hypotheses', 'name', (hd, i, text) => hd.setHypothesisName?.(i, text)],
  [KEY.evidenceName]: ['evidence', 'name', (hd, i, text) => hd.setEvidenceName?.(i, text)],
  [KEY.notes]: ['evidence', 'notes', (hd, i, text) => hd.setEvidenceNotes?.(i, text)],
};
for (const kinds of [TABLE_DETAIL_KINDS, PANEL_DETAIL_KINDS]) {
  for (const [field, kind] of Object.entries(kinds)) {
    TEXT_FIELDS[kind] = [
      'evidence',
      field,
      (hd, i, text) => hd.setEvidenceDetail?.(i, field, text),
    ];
  }
}

function commitValue(state, handlers, key, value) {
  const matrix = currentMatrix(state);
  if (!matrix) return;
  if (key === KEY.matrixName) {
    if (value !== matrix.name) handlers.setMatrixName?.(value);
    return;
  }
  const kind = keyKind(key);
  if (!Object.hasOwn(TEXT_FIELDS, kind)) return;
  const [listName, field, store] = TEXT_FIELDS[kind];
  const list = matrix[listName];
  const i = indexOfKey(key, kind);
  if (i !== null && i < list.length && !sameText(list[i][field], value)) store(handlers, i, value);
}

/**
 * The focused field's text when it differs from the document's: `{ key, list, index,
 * field, value }` (`list` null for the matrix name), or null. What a draft must hold of a
 * name still being typed.
 */
export function typedText(doc, state) {
  if (state.generation !== state.renderedGeneration) return null;
  const active = doc?.activeElement;
  if (!active || !active.hasAttribute?.('data-key') || typeof active.value !== 'string')
    return null;
  const matrix = currentMatrix(state);
  if (!matrix) return null;
  const key = active.getAttribute('data-key');
  const value = active.value;
  if (key === KEY.matrixName) {
    return value === matrix.name ? null : { key, list: null, index: null, field: 'name', value };
  }
  const kind = keyKind(key);
  if (!Object.hasOwn(TEXT_FIELDS, kind)) return null;
  const [list, field] = TEXT_FIELDS[kind];
  const index = indexOfKey(key, kind);
  if (
    index === null ||
    index >= matrix[list].length ||
    sameText(matrix[list][index][field], value)
  ) {
    return null;
  }
  return { key, list, index, field, value };
}

/**
 * Commits the focused field of `doc` through `handlers` when its text differs from the
 * document's, unless the page shows an older state than `state` (the field was drawn for
 * another matrix or document). Once committed the texts agree, so a commit that draws the
 * page again finds nothing more to commit.
 */
export function commitFocused(doc, state, handlers) {
  if (state.generation !== state.renderedGeneration) return;
  const active = doc?.activeElement;
  if (!active || !active.hasAttribute?.('data-key') || typeof active.value !== 'string') return;
  commitValue(state, handlers, active.getAttribute('data-key'), active.value);
}

// ---- Listeners -----------------------------------------------------------------

function keyedTarget(event, ui) {
  const node = event.target?.closest?.('[data-key]');
  return node && ui.contains(node) ? node : null;
}

// A rating cell's indices, also from the selected cell's control.
function cellIndices(node) {
  const cell = node.closest('td');
  return [Number(cell.getAttribute('data-evidence')), Number(cell.getAttribute('data-hypothesis'))];
}

// The buttons that select the cell they name (a line of an analysis, a score row), by the
// row and hypothesis they carry; one they leave out stays the selected cell's.
const CELL_LINE_KINDS = new Set([
  KEY.teamMatter,
  KEY.decisiveLine,
  KEY.challengerLine,
  KEY.changeLine,
  KEY.scoreRow,
]);

function lineIndex(node, name) {
  const text = node.getAttribute(name);
  return text !== null && isWhole(text) ? Number(text) : null;
}

const CLICKS = {
  'error-dismiss': (hd) => hd.dismissError?.(),
  'error-show-file': (hd) => hd.showErrorFile?.(),
  'duplicate-matrix': (hd) => hd.duplicateMatrix?.(),
  'add-evidence': (hd) => hd.addEvidence?.(),
  'add-hypothesis': (hd) => hd.addHypothesis?.(),
  'enter-evidence': (hd) => hd.toggleEnterEvidence?.(),
  'rank-hypotheses': (hd) => hd.toggleRankHypotheses?.(),
  'decisive-btn': (hd) => hd.requestDecisive?.(),
  'robustness-btn': (hd) => hd.requestRobustness?.(),
  'watch-btn': (hd) => hd.requestWatch?.(),
  'sources-btn': (hd) => hd.requestSources?.(),
  'mark-reviewed': (hd) => hd.markReviewed?.(),
  'team-matter-btn': (hd) => hd.toggleTeamMatter?.(),
};

const INDEXED_CLICKS = {
  [KEY.removeHypothesis]: (hd, i) => hd.removeHypothesis?.(i),
  [KEY.removeEvidence]: (hd, i) => hd.removeEvidence?.(i),
  [KEY.flag]: (hd, i) => hd.cycleFlag?.(i),
  [KEY.markSeen]: (hd, i) => hd.markSeen?.(i),
  [KEY.sourceLine]: (hd, i) => hd.selectSource?.(i),
  [KEY.removeCopy]: (hd, i) => hd.removeCopy?.(i),
};

// The grade selects by key kind, with the field each sets.
const GRADE_KEYS = {
  [KEY.credibility]: 'credibility',
  [KEY.relevance]: 'relevance',
};

function clickAction(key) {
  if (Object.hasOwn(CLICKS, key)) return CLICKS[key];
  const kind = keyKind(key);
  if (!Object.hasOwn(INDEXED_CLICKS, kind)) return null;
  const i = indexOfKey(key, kind);
  return i === null ? null : (hd) => INDEXED_CLICKS[kind](hd, i);
}

function onClick(ui, event) {
  const node = keyedTarget(event, ui);
  const binding = bindings.get(ui);
  if (!node || !binding || node.disabled) return;
  const { state, handlers } = binding;
  const key = node.getAttribute('data-key');
  if (keyKind(key) === KEY.cell) {
    // A press of the mouse opened it already; a click without a click count comes
    // from the keyboard or assistive technology.
    if (event.detail === 0) handlers.openCell?.(...cellIndices(node));
    return;
  }
  if (node.tagName !== 'BUTTON') return;
  if (CELL_LINE_KINDS.has(keyKind(key))) {
    handlers.selectCellNear?.(lineIndex(node, 'data-evidence'), lineIndex(node, 'data-hypothesis'));
    return;
  }
  const action = clickAction(key);
  if (!action) return;
  // A name still being typed belongs to the row or column it was typed for: commit it
  // before the action can move or remove what its index names.
  commitFocused(ui.ownerDocument, state, handlers);
  action(bindings.get(ui).handlers);
}

function onChange(ui, event) {
  const node = keyedTarget(event, ui);
  const binding = bindings.get(ui);
  if (!node || !binding) return;
  const key = node.getAttribute('data-key');
  const value = node.value;
  const kind = keyKind(key);
  // A choice in a list is acted on one turn after its change event. Acting redraws the
  // part of the page around the list, and WebKitGTK still uses the list after the event
  // when the choice came from its drop-down: removing it then ends the web process.
  if (key === 'matrix-select') {
    if (isWhole(value)) afterChange(ui, ({ handlers }) => handlers.switchMatrix?.(Number(value)));
  } else if (key === 'sort-select') {
    afterChange(ui, ({ handlers }) => handlers.setSort?.(value));
  } else if (key === 'scheme-select') {
    afterChange(ui, ({ handlers }) => handlers.setScheme?.(value));
  } else if (Object.hasOwn(GRADE_KEYS, kind)) {
    const e = indexOfKey(key, kind);
    if (e !== null) {
      afterChange(ui, ({ handlers }) => handlers.setGrade?.(e, GRADE_KEYS[kind], value));
    }
  } else if (isTextField(node)) {
    commitChangedField(ui, node, key, value);
  }
}

// Runs `act` with the container's binding one turn from now, unless another document or
// matrix is shown by then.
function afterChange(ui, act) {
  const generation = bindings.get(ui).state.generation;
  (ui.ownerDocument.defaultView ?? globalThis).setTimeout(() => {
    const current = bindings.get(ui);
    if (current && current.state.generation === generation) act(current);
  }, 0);
}

// A text field commits on its change event. From Enter (the field still has focus) the
// commit runs at once. From losing focus it waits one turn, so that focus first lands
// where the user sent it: rebuilding inside the focus change would remove that target.
function commitChangedField(ui, node, key, value) {
  const commit = ({ state, handlers }) => commitValue(state, handlers, key, value);
  if (ui.ownerDocument.activeElement === node) commit(bindings.get(ui));
  else afterChange(ui, commit);
}

function onMouseDown(ui, event) {
  if (event.button !== 0) return;
  const handle = event.target?.closest?.('.resize-handle');
  if (handle && ui.contains(handle)) {
    startResize(ui, event, handle);
    return;
  }
  const node = keyedTarget(event, ui);
  if (!node) return;
  const key = node.getAttribute('data-key');
  if (keyKind(key) === KEY.cell) {
    // The cell must not take focus by mouse: the panel opens on it instead. A name being
    // typed is committed first, as before any action.
    event.preventDefault();
    const binding = bindings.get(ui);
    if (!binding) return;
    commitFocused(ui.ownerDocument, binding.state, binding.handlers);
    bindings.get(ui)?.handlers.openCell?.(...cellIndices(node));
  } else if (node.tagName === 'BUTTON') {
    // Keep focus where it is: moving it would commit a name field mid-click and rebuild
    // the page under the pointer, losing the click. The click commits it instead.
    event.preventDefault();
  }
}

// A rating cell that takes the focus other than by the matrix keys (a screen reader moving
// it there, the rating panel handing it back after the keys moved on) becomes the
// selection: the keys then act on the cell the reader has just spoken, and the outline
// shows where the focus is.
function onFocusIn(ui, event) {
  const node = keyedTarget(event, ui);
  const binding = bindings.get(ui);
  if (!node || !binding || keyKind(node.getAttribute('data-key')) !== KEY.cell) return;
  const [e, h] = cellIndices(node);
  const selection = binding.state.selection;
  if (selection && selection.evidence === e && selection.hypothesis === h) {
    // The selected cell hands the focus to its control, which the keys and readers use.
    if (event.target === node) focusTarget(node).focus({ preventScroll: true });
    return;
  }
  binding.handlers.selectCell?.(e, h);
}

function startResize(ui, event, handle) {
  event.preventDefault();
  const h = Number(handle.getAttribute('data-resize'));
  const cell = handle.closest('th');
  const measured = cell ? cell.getBoundingClientRect().width : 0;
  // A header that reports no width is taken to have the width a column is stored with.
  const startWidth = measured > 0 ? measured : STORED_COLUMN_WIDTH;
  const startX = event.clientX;
  const doc = ui.ownerDocument;
  // The widths one drag passes through share this token, so the drag is one undo step.
  const gesture = {};
  const move = (e) => {
    if ((e.buttons & 1) === 0) {
      stop();
      return;
    }
    const width = Math.max(MIN_COLUMN_WIDTH, startWidth + (e.clientX - startX));
    bindings.get(ui)?.handlers.setColumnWidth?.(h, width, gesture);
  };
  const stop = () => {
    doc.removeEventListener('mousemove', move, true);
    doc.removeEventListener('mouseup', stop, true);
  };
  doc.addEventListener('mousemove', move, true);
  doc.addEventListener('mouseup', stop, true);
}

/** Keeps a name field's box as tall as the text in it (view-content.js `nameField`). */
export function fitNameBox(node) {
  const box = node.parentNode;
  if (box?.classList?.contains('name-field') && box.getAttribute('data-text') !== node.value) {
    box.setAttribute('data-text', node.value);
  }
}

function onInput(event) {
  if (event.target?.tagName === 'TEXTAREA') fitNameBox(event.target);
}

// Enter in a name ends its typing, as in a one-line field: the text is committed and the
// field keeps the focus. A name takes no line break from the keyboard; one it holds (from a
// document, or pasted) stays.
function onKeyDown(ui, event) {
  const node = event.target;
  if (event.key !== 'Enter' || event.isComposing || node?.tagName !== 'TEXTAREA') return;
  if (!node.parentNode?.classList?.contains('name-field') || !ui.contains(node)) return;
  event.preventDefault();
  const binding = bindings.get(ui);
  if (binding)
    commitValue(binding.state, binding.handlers, node.getAttribute('data-key'), node.value);
}

/** Attaches the container's listeners, once, when it is created. */
export function listen(ui) {
  ui.addEventListener('input', onInput);
  ui.addEventListener('keydown', (event) => onKeyDown(ui, event));
  // Scroll events do not bubble; the matrix area's reach the container while capturing.
  ui.addEventListener(
    'scroll',
    (event) => {
      if (event.target?.classList?.contains('matrix-wrap')) followScrollIn(ui, bindings.get(ui));
    },
    true,
  );
  ui.addEventListener('mousedown', (event) => onMouseDown(ui, event));
  ui.addEventListener('click', (event) => onClick(ui, event));
  ui.addEventListener('change', (event) => onChange(ui, event));
  ui.addEventListener('focusin', (event) => onFocusIn(ui, event));
}
