// The rating panel: a small floating dialog that answers the selected cell, with one
// button per answer and the row's notes. It never edits the page state itself; every
// change goes through the controller's callbacks.
//
//   const editor = createEditor(root, {
//     choose(e, h, rating),      // set the cell (rating, or null for not applicable)
//     commitNotes(e, text),      // store the row's notes, then render
//     focusCell(e, h),           // focus the rating cell `cell:{e}:{h}` if it exists
//     position(),                // the remembered {left, top}, or null
//     setPosition(left, top),    // remember where the panel stands
//   });
//   editor.open(state)           the openEditor handler: opens on the selected cell;
//                                returns whether a panel was opened
//   editor.close({ focus })      commits the notes and removes the panel; with `focus`,
//                                focuses its cell; returns whether a panel was open
//   editor.place()               re-places an open panel (the window was resized)
//   editor.isOpen()
//   editor.notesDiffer(state)    the notes field holds text the document does not
//   editor.dispose()             ends a drag and stops watching; the panel stays
//
//   placeEditor(panel, deps)     where the panel stands: the remembered place, clamped
//                                into the window, else its default corner
//   clampPanel(panel, left, top) moves the panel to (left, top) kept inside the window;
//                                returns the {left, top} it was given

import { currentMatrix, RATINGS } from './state.js';
import { el } from './dom.js';
import { KEY, dataKey, keyKind, keyRest, keySelector } from './keys.js';
import { DIGIT_RATINGS, EDITOR_TEXTS, RATING_LEVELS } from './texts.js';

// Presses on these, inside the panel, belong to the control and never start a drag.
const NO_DRAG = 'button, textarea, input, select, label';

// The key of an answer button: the rating, or "na" for not applicable.
function answerKey(rating) {
  return dataKey(KEY.answer, rating ?? 'na');
}

function answerOfKey(key) {
  const rest = keyRest(key);
  return rest === 'na' ? null : rest;
}

function answerButton(doc, key, ratingClass, label) {
  const button = el(doc, 'button', 'editor-level', undefined, { type: 'button', 'data-key': key });
  button.append(el(doc, 'span', `swatch ${ratingClass}`, undefined, { 'aria-hidden': 'true' }), label);
  return button;
}

function buildPanel(doc, matrix, e, h) {
  const row = matrix.evidence[e];
  const panel = el(doc, 'div', 'cell-editor', undefined, {
    role: 'dialog',
    'aria-label': EDITOR_TEXTS.label,
    'data-evidence': String(e),
    'data-hypothesis': String(h),
  });
  const close = el(doc, 'button', 'editor-close', EDITOR_TEXTS.close, {
    type: 'button',
    'data-key': 'editor-close',
    'aria-label': EDITOR_TEXTS.closeLabel,
  });
  const question = el(doc, 'p', 'cell-question', EDITOR_TEXTS.question);
  const head = el(doc, 'header', 'editor-head');
  head.append(
    el(doc, 'p', 'editor-hypothesis', matrix.hypotheses[h].name),
    el(doc, 'p', 'editor-evidence', row.name),
  );
  // The five answers in scale order, then not applicable.
  const answers = RATING_LEVELS.map((level) =>
    answerButton(doc, answerKey(level.value), level.className, level.label),
  );
  const label = el(doc, 'label', undefined, EDITOR_TEXTS.notes, { for: 'editor-notes' });
  const notes = el(doc, 'textarea', undefined, undefined, {
    id: 'editor-notes',
    'data-key': dataKey(KEY.notes, e),
    'aria-label': EDITOR_TEXTS.notes,
  });
  notes.value = row.notes;
  panel.append(close, question, head, ...answers, label, notes);
  return panel;
}

function viewport(doc) {
  const view = doc.defaultView;
  const html = doc.documentElement;
  // The layout viewport, without a page scroll bar; the window's size where that is unknown.
  return {
    width: html.clientWidth || view.innerWidth,
    height: html.clientHeight || view.innerHeight,
  };
}

/** Moves the panel to (left, top), kept inside the window; returns the pair used. */
export function clampPanel(panel, left, top) {
  const { width, height } = panel.getBoundingClientRect();
  const window = viewport(panel.ownerDocument);
  const x = Math.min(Math.max(left, 0), Math.max(window.width - width, 0));
  const y = Math.min(Math.max(top, 0), Math.max(window.height - height, 0));
  panel.style.left = `${x}px`;
  panel.style.top = `${y}px`;
  panel.style.right = 'auto';
  panel.style.bottom = 'auto';
  return { left: x, top: y };
}

/** Places the panel where it was last dragged, or in its default corner. */
export function placeEditor(panel, deps) {
  const remembered = deps.position();
  if (remembered) {
    const placed = clampPanel(panel, remembered.left, remembered.top);
    deps.setPosition(placed.left, placed.top);
    return;
  }
  for (const side of ['left', 'top', 'right', 'bottom']) panel.style.removeProperty(side);
  const rect = panel.getBoundingClientRect();
  // A window smaller than the panel pushes it out at the top or left; pull it back in
  // without making that a place the user chose.
  if (rect.left < 0 || rect.top < 0) clampPanel(panel, rect.left, rect.top);
}

function hasModifier(event) {
  return event.ctrlKey || event.altKey || event.metaKey;
}

/** The rating a key answers in the panel: a rating, null for none, undefined for no answer. */
function ratingForKey(key) {
  if (Object.hasOwn(DIGIT_RATINGS, key)) return DIGIT_RATINGS[key];
  if (key === 'n' || key === 'N') return null;
  return undefined;
}

export function createEditor(root, deps) {
  const doc = root.ownerDocument;
  const view = doc.defaultView;
  let panel = null;
  let observer = null;
  let drag = null;
  // The notes text the row holds as far as this panel knows: what it opened with or
  // last committed.
  let committedNotes = '';

  function cellOf(node) {
    return { e: Number(node.dataset.evidence), h: Number(node.dataset.hypothesis) };
  }

  function endDrag({ keep }) {
    if (!drag) return;
    doc.removeEventListener('mousemove', onDragMove, true);
    doc.removeEventListener('mouseup', onDragUp, true);
    view.removeEventListener('blur', onDragBlur);
    const { last } = drag;
    drag = null;
    if (keep && last) deps.setPosition(last.left, last.top);
  }

  function onDragMove(event) {
    if (!drag) return;
    if ((event.buttons & 1) === 0) {
      endDrag({ keep: true });
      return;
    }
    const left = drag.rect.left + (event.clientX - drag.x);
    const top = drag.rect.top + (event.clientY - drag.y);
    drag.last = clampPanel(panel, left, top);
  }

  function onDragUp(event) {
    if (event.button === 0) endDrag({ keep: true });
  }

  function onDragBlur() {
    endDrag({ keep: true });
  }

  function onScrollBar(event) {
    if (panel.scrollHeight <= panel.clientHeight) return false;
    const rect = panel.getBoundingClientRect();
    return event.clientX - rect.left - panel.clientLeft >= panel.clientWidth;
  }

  function onMouseDown(event) {
    if (event.button !== 0) return;
    if (event.target.closest?.(NO_DRAG) || onScrollBar(event)) return;
    endDrag({ keep: true });
    event.preventDefault();
    const rect = panel.getBoundingClientRect();
    drag = { x: event.clientX, y: event.clientY, rect: { left: rect.left, top: rect.top }, last: null };
    doc.addEventListener('mousemove', onDragMove, true);
    doc.addEventListener('mouseup', onDragUp, true);
    view.addEventListener('blur', onDragBlur);
  }

  function answer(rating) {
    const { e, h } = cellOf(panel);
    deps.choose(e, h, rating);
    // Choosing has rendered the page already; unchanged notes need no second rebuild,
    // which in a large matrix would double the wait after every answer.
    close({ focus: true, skipUnchangedNotes: true });
  }

  function onClick(event) {
    const button = event.target.closest?.('button[data-key]');
    if (!button || !panel?.contains(button)) return;
    const key = button.dataset.key;
    if (key === 'editor-close') close({ focus: true });
    else if (keyKind(key) === KEY.answer) answer(answerOfKey(key));
  }

  function onKeyDown(event) {
    if (event.key === 'Escape') {
      event.preventDefault();
      close({ focus: true });
      return;
    }
    if (event.target.tagName === 'TEXTAREA' || hasModifier(event)) return;
    const rating = ratingForKey(event.key);
    if (rating === undefined) return;
    event.preventDefault();
    answer(rating);
  }

  function onNotesChange(event) {
    if (!panel) return;
    committedNotes = event.target.value;
    deps.commitNotes(cellOf(panel).e, committedNotes);
  }

  function place() {
    if (panel) placeEditor(panel, deps);
  }

  function close({ focus = false, skipUnchangedNotes = false } = {}) {
    if (!panel) return false;
    const closing = panel;
    const { e, h } = cellOf(closing);
    const notes = closing.querySelector('#editor-notes');
    // Take the notes before the panel goes: its text area's change event may never come.
    closing.removeEventListener('change', onNotesChange);
    if (!skipUnchangedNotes || notes.value !== committedNotes) deps.commitNotes(e, notes.value);
    endDrag({ keep: false });
    observer?.disconnect();
    observer = null;
    panel = null;
    closing.remove();
    if (focus) deps.focusCell(e, h);
    return true;
  }

  function open(state) {
    const matrix = currentMatrix(state);
    const selection = state.selection;
    if (!matrix || !selection) return false;
    const { evidence: e, hypothesis: h } = selection;
    if (!matrix.evidence[e] || !matrix.hypotheses[h]) return false;
    close({ focus: false });

    panel = buildPanel(doc, matrix, e, h);
    committedNotes = matrix.evidence[e].notes;
    panel.addEventListener('click', onClick);
    panel.addEventListener('keydown', onKeyDown);
    panel.addEventListener('change', onNotesChange);
    panel.addEventListener('mousedown', onMouseDown);
    root.append(panel);
    place();
    if (typeof view.ResizeObserver === 'function') {
      observer = new view.ResizeObserver(place);
      observer.observe(panel);
    }
    const value = matrix.evidence[e].values[h];
    panel.querySelector(keySelector(answerKey(RATINGS.includes(value) ? value : null))).focus();
    return true;
  }

  function notesDiffer(state) {
    if (!panel) return false;
    const { e } = cellOf(panel);
    const row = currentMatrix(state)?.evidence[e];
    return !row || row.notes !== panel.querySelector('#editor-notes').value;
  }

  function dispose() {
    endDrag({ keep: false });
    observer?.disconnect();
    observer = null;
  }

  return { open, close, place, isOpen: () => panel !== null, notesDiffer, dispose };
}
