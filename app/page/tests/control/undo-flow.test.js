import test from 'node:test';
import assert from 'node:assert/strict';

import { MESSAGES } from '../../model/texts.js';
import {
  MemoryStorage,
  deferred,
  evidenceRecord,
  matrixRecord,
  projectRecord,
  startController,
  until,
} from '../fixtures.js';

// ---- Fixtures ---------------------------------------------------------------------

function project(name) {
  const rows = [
    evidenceRecord('1', { name: 'Radio traffic', values: ['noBearing', null] }),
    evidenceRecord('2', { name: 'Troop moves', values: ['unexpected', 'expected'] }),
  ];
  return projectRecord([
    matrixRecord(name, ['Exercise', 'Invasion'], rows),
    matrixRecord('Other', ['A'], []),
  ]);
}

const DEFAULTS = {
  take_pending_open: null,
  new_project: () => project('Matrix 1'),
  example_project: () => project('Example'),
  recent_files: [],
  remember_recent: ({ path }) => [path],
  set_unsaved: null,
  set_menu_state: null,
  set_undo_state: null,
  save_project: null,
  score_matrix: {
    absolute: [0, 0],
    relative: [0, 0],
    legacy: [0, 0],
    legacyWeighted: [0, 0],
    diagnosticity: [0, 0],
    order: [0, 1],
    disagreement: [false, false],
  },
};

const start = (answers) =>
  startController({
    defaults: DEFAULTS,
    answers,
    storage: new MemoryStorage({ 'ach.showWelcome': 'false' }),
  });

function key(doc, target, init) {
  const event = new doc.defaultView.KeyboardEvent('keydown', {
    bubbles: true,
    cancelable: true,
    ...init,
  });
  target.dispatchEvent(event);
  return event;
}

const ctrl = (k, shift = false) => ({ key: k, ctrlKey: true, shiftKey: shift });
const fileName = (doc) => doc.querySelector('.file-name').textContent;
const nameOf = (state, e) => state.project.matrices[state.activeMatrix].evidence[e].name;

// ---- Keys and menu ids -----------------------------------------------------------

test('Control+Z and Control+Shift+Z or Control+Y outside text fields undo and redo the document', async () => {
  const { doc, controller, state } = await start();
  controller.handlers.setEvidenceName(1, 'Renamed');
  controller.setCell(0, 1, 'veryExpected');
  const z = key(doc, doc.body, ctrl('z'));
  assert.equal(z.defaultPrevented, true);
  assert.equal(state.project.matrices[0].evidence[0].values[1], null);
  // The changed cell is selected and focused.
  assert.deepEqual(state.selection, { evidence: 0, hypothesis: 1 });
  assert.equal(doc.activeElement.getAttribute('data-key'), 'cell:0:1');
  key(doc, doc.activeElement, ctrl('z'));
  assert.equal(nameOf(state, 1), 'Troop moves');
  assert.equal(state.selection.evidence, 1);
  key(doc, doc.body, ctrl('Z', true));
  assert.equal(nameOf(state, 1), 'Renamed');
  controller.handlers.selectCell(1, 0);
  key(doc, doc.body, ctrl('y'));
  assert.equal(state.project.matrices[0].evidence[0].values[1], 'veryExpected');
  assert.deepEqual(
    state.selection,
    { evidence: 0, hypothesis: 1 },
    'redone, the cell is selected again',
  );
});

test("in a name field the keys and Edit's items act on its typing, not on the document", async () => {
  const { doc, bridge, controller, state } = await start();
  controller.handlers.setEvidenceName(1, 'Renamed');
  const field = doc.querySelector('[data-key="ev-name:0"]');
  field.focus();
  const z = key(doc, field, ctrl('z'));
  assert.equal(z.defaultPrevented, false, 'left to the field');
  const commands = [];
  doc.execCommand = (command) => commands.push(command);
  bridge.deliver('undo');
  bridge.deliver('redo');
  assert.deepEqual(commands, ['undo', 'redo']);
  assert.equal(nameOf(state, 1), 'Renamed');
  // Away from the field, the same menu id undoes the document.
  doc.querySelector('[data-key="add-evidence"]').focus();
  bridge.deliver('undo');
  assert.equal(nameOf(state, 1), 'Troop moves');
  await controller.tail;
});

test('typing in a field and leaving it is one step', async () => {
  const { doc, controller, state } = await start();
  const field = doc.querySelector('[data-key="ev-name:0"]');
  field.focus();
  for (const text of ['R', 'Ra', 'Rad']) {
    field.value = text;
    field.dispatchEvent(new doc.defaultView.Event('input', { bubbles: true }));
  }
  field.dispatchEvent(new doc.defaultView.Event('change', { bubbles: true }));
  doc.querySelector('[data-key="add-evidence"]').focus();
  assert.equal(nameOf(state, 0), 'Rad');
  assert.equal(controller.history.size, 1);
  controller.undo();
  assert.equal(nameOf(state, 0), 'Radio traffic');
});

test('typing is one step whatever scores arrive between the keys, and a draft meanwhile holds it', async () => {
  const { doc, bridge, controller, state } = await start({
    read_draft: null,
    save_draft: null,
    discard_draft: null,
  });
  controller.drafts.quietMs = 1;
  controller.drafts.intervalMs = 1;
  // A rating, then at once a name: its score result arrives while the name is typed.
  controller.setCell(0, 1, 'expected');
  const steps = controller.history.size;
  const scored = bridge.named('score_matrix').length;
  const field = () => doc.querySelector('[data-key="ev-name:1"]');
  field().focus();
  const typeInto = (text) => {
    field().value = text;
    field().dispatchEvent(new doc.defaultView.Event('input', { bubbles: true }));
  };
  typeInto('Troop moves e');
  await controller.settle();
  assert.equal(bridge.named('score_matrix').length, scored + 1, 'a score result came in');
  typeInto('Troop moves edited');
  await until(
    () =>
      bridge
        .named('save_draft')
        .some((d) => d.project?.matrices[0].evidence[1].name === 'Troop moves edited'),
    'a draft with the typing',
  );
  assert.equal(nameOf(state, 1), 'Troop moves', 'the typing is not committed meanwhile');
  assert.equal(doc.activeElement, field());
  // Enter ends it.
  field().dispatchEvent(new doc.defaultView.Event('change', { bubbles: true }));
  assert.equal(nameOf(state, 1), 'Troop moves edited');
  assert.equal(controller.history.size, steps + 1);
  doc.querySelector('[data-key="add-evidence"]').focus();
  controller.undo();
  assert.equal(nameOf(state, 1), 'Troop moves');
  controller.undo();
  assert.equal(state.project.matrices[0].evidence[0].values[1], null);
});

test('undo shows the matrix where the step happened and asks for its scores', async () => {
  const { bridge, controller, state } = await start();
  controller.handlers.removeHypothesis(0);
  controller.handlers.switchMatrix(1);
  await controller.settle();
  const scored = bridge.named('score_matrix').length;
  controller.undo();
  assert.equal(state.activeMatrix, 0);
  assert.equal(state.project.matrices[0].hypotheses.length, 2);
  assert.equal(state.selection.hypothesis, 0);
  await controller.settle();
  assert.equal(bridge.named('score_matrix').length, scored + 1);
  assert.equal(bridge.named('score_matrix').at(-1).matrix.hypotheses.length, 2);
});

// ---- Reports to the native side ---------------------------------------------------

test("Edit's Undo and Redo are enabled as the history allows, and always in a text field", async () => {
  const { doc, bridge, controller } = await start();
  const reports = () => bridge.named('set_undo_state');
  assert.deepEqual(reports().at(-1), { canUndo: false, canRedo: false });
  controller.handlers.cycleFlag(0);
  assert.deepEqual(reports().at(-1), { canUndo: true, canRedo: false });
  controller.undo();
  assert.deepEqual(reports().at(-1), { canUndo: false, canRedo: true });
  const count = reports().length;
  controller.handlers.setSort('order');
  assert.equal(reports().length, count, 'an unchanged state is not sent again');
  doc.querySelector('[data-key="matrix-name"]').focus();
  assert.deepEqual(reports().at(-1), { canUndo: true, canRedo: true });
  doc.querySelector('[data-key="add-evidence"]').focus();
  await until(() => reports().at(-1).canUndo === false, 'the report on leaving the field');
  assert.deepEqual(reports().at(-1), { canUndo: false, canRedo: true });
});

test('the unsaved mark and set_unsaved follow the saved point', async () => {
  const { doc, bridge, controller, state } = await start({ pick_save_path: '/docs/case.achz' });
  const unsaved = () => bridge.named('set_unsaved').at(-1).unsaved;
  controller.handlers.cycleFlag(0);
  await controller.unsavedTail;
  assert.equal(fileName(doc), 'untitled.achz \u2022');
  assert.equal(unsaved(), true);
  controller.undo();
  await controller.unsavedTail;
  assert.equal(fileName(doc), 'untitled.achz');
  assert.equal(unsaved(), false);

  // Saving moves the saved point and keeps the history.
  controller.redo();
  bridge.deliver('save');
  await controller.tail;
  assert.equal(fileName(doc), 'case.achz');
  assert.equal(controller.history.canUndo, true);
  controller.undo();
  await controller.unsavedTail;
  assert.equal(fileName(doc), 'case.achz \u2022');
  assert.equal(unsaved(), true);
  controller.redo();
  await controller.unsavedTail;
  assert.equal(unsaved(), false);
  assert.equal(state.dirty, false);
});

test('New, Open and the worked example start an empty history', async () => {
  const { bridge, controller } = await start({
    pick_open_path: '/docs/case.ach',
    load_project: ({ path }) => ({ path, project: project('From disk') }),
    confirm_discard: true,
  });
  for (const id of ['new', 'open', 'open-example']) {
    controller.handlers.cycleFlag(0);
    controller.undo();
    controller.handlers.cycleFlag(1);
    bridge.deliver(id);
    await controller.tail;
    assert.equal(controller.history.canUndo || controller.history.canRedo, false, id);
    assert.deepEqual(bridge.named('set_undo_state').at(-1), { canUndo: false, canRedo: false }, id);
  }
});

// ---- Late results ----------------------------------------------------------------

test('an undo while a save is in flight: the file holds the edit, so the page stays changed', async () => {
  const save = deferred();
  const { bridge, controller, state } = await start({
    pick_save_path: '/docs/case.achz',
    save_project: () => save.promise,
  });
  controller.handlers.cycleFlag(0);
  bridge.deliver('save');
  await until(() => bridge.named('save_project').length === 1, 'the save');
  controller.undo();
  assert.equal(state.dirty, false, 'as opened, before the save ends');
  save.resolve(null);
  await controller.tail;
  assert.equal(state.path, null, 'the refused save did not take the path');
  assert.equal(state.dirty, true, 'the file written holds the undone edit');
});

test('an undo while a save to the open file is in flight: redoing the edit matches the file again', async () => {
  const save = deferred();
  const { bridge, controller, state } = await start({ save_project: () => save.promise });
  state.path = '/docs/case.achz';
  controller.handlers.cycleFlag(0);
  bridge.deliver('save');
  await until(() => bridge.named('save_project').length === 1, 'the save');
  controller.undo();
  save.resolve(null);
  await controller.tail;
  assert.equal(state.dirty, true);
  controller.redo();
  assert.equal(state.dirty, false);
});

test('an undo while a file loads makes the load give way, as any edit does', async () => {
  const load = deferred();
  const { doc, bridge, controller, state } = await start({
    load_project: () => load.promise,
    confirm_discard: true,
  });
  controller.handlers.cycleFlag(0);
  bridge.deliver('open-path:/docs/case.ach');
  await until(() => bridge.named('load_project').length === 1, 'the load');
  bridge.deliver('undo');
  load.resolve({ path: '/docs/case.ach', project: project('From disk') });
  await controller.tail;
  assert.equal(doc.querySelector('.error-bar .error-text').textContent, MESSAGES.loadRaced);
  assert.equal(state.project.matrices[0].name, 'Matrix 1');
  assert.equal(state.project.matrices[0].evidence[0].flag, 'none');
});
