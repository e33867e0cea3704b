// Faults the page must get through without freezing or losing work: a reply that never
// comes (the job fails within its bound, the queue moves on, Save and Quit still work), an
// error that goes once the action it reported succeeds, and the page loaded again after
// its web process ended, which takes its own work back without a question.

import test from 'node:test';
import assert from 'node:assert/strict';
import { setTimeout as sleep } from 'node:timers/promises';

import { commandBackend } from '../../control/bridge.js';
import { PageController } from '../../control/controller.js';
import { MESSAGES } from '../../model/texts.js';
import {
  MemoryStorage,
  evidenceRecord,
  fakeBridge,
  mainPage,
  matrixRecord,
  projectRecord,
  startController,
  until,
} from '../fixtures.js';

function project(title = 'Case') {
  const row = evidenceRecord('1', { values: ['expected', null] });
  return projectRecord([matrixRecord('First', ['H1', 'H2'], [row])], { title });
}

const SCORES = {
  absolute: [0, 0],
  relative: [0, 0],
  legacy: [0, 0],
  legacyWeighted: [0, 0],
  diagnosticity: [0],
  order: [0, 1],
  disagreement: [false, false],
};

const DEFAULTS = {
  take_pending_open: null,
  take_reloaded_work: null,
  read_draft: null,
  save_draft: null,
  discard_draft: null,
  new_project: () => project('New'),
  load_project: ({ path }) => ({ path, project: project('Loaded') }),
  remember_recent: ({ path }) => [path],
  recent_files: [],
  confirm_discard: true,
  save_project: null,
  exit_app: null,
  set_unsaved: null,
  set_menu_state: null,
  set_undo_state: null,
  score_matrix: SCORES,
};

const errorText = (doc) => doc.querySelector('.error-bar .error-text')?.textContent ?? null;

/** Rates the first cell as a user does, through the controller's one edit path. */
function rate(controller, rating = 'veryExpected') {
  controller.setCell(0, 0, rating);
}

/**
 * A booted controller whose bounds pass a thousand times faster than real ones: a bound
 * of 30 s is 30 ms here.
 */
async function startFast(answers) {
  const window = mainPage();
  const bridge = fakeBridge(answers, { defaults: DEFAULTS });
  const fast = {
    setTimeout: (fn, ms) => setTimeout(fn, ms / 1000),
    clearTimeout: (id) => clearTimeout(id),
  };
  const controller = new PageController({
    root: window.document.getElementById('app'),
    backend: commandBackend(bridge, { clock: fast }),
    storage: new MemoryStorage({ 'ach.showWelcome': 'false' }),
    debounceMs: 5,
  });
  await controller.ready;
  await controller.tail;
  return { doc: window.document, bridge, controller, state: controller.state };
}

test('a save whose reply never comes fails within its bound; Save again and Quit still work', async () => {
  let saves = 0;
  const { doc, bridge, controller, state } = await startFast({
    save_project: () => (++saves === 1 ? new Promise(() => {}) : null),
  });
  await controller.queue(() => controller.files.loadPath('/docs/case.ach'));
  rate(controller);
  bridge.deliver('save');
  bridge.deliver('save-as-never-queued-behind'); // an unknown id: the queue must reach it
  await controller.tail;
  assert.equal(
    errorText(doc),
    MESSAGES.saveNoReply('/docs/case.ach', 30),
    'the job failed with a message',
  );
  assert.equal(state.dirty, true, 'still unsaved');
  await until(() => bridge.named('save_draft').length > 0, 'the draft kept');

  bridge.deliver('save');
  await controller.tail;
  assert.equal(saves, 2);
  assert.equal(state.dirty, false);
  assert.equal(errorText(doc), null, 'the message went with the save');

  rate(controller, 'unexpected');
  bridge.deliver('quit');
  await controller.tail;
  assert.equal(bridge.named('exit_app').length, 1);
});

test('Quit goes on when a draft write is never answered', async () => {
  const { bridge, controller } = await startFast({ save_draft: () => new Promise(() => {}) });
  rate(controller);
  await until(() => bridge.named('save_draft').length === 1, 'the draft write');
  bridge.deliver('quit');
  await controller.tail;
  assert.equal(bridge.named('exit_app').length, 1);
});

test('an error goes when the action it reported succeeds; another action’s error stays', async () => {
  let draftFails = true;
  let scoreFails = false;
  let saveFails = true;
  const { doc, controller, state } = await startController({
    defaults: DEFAULTS,
    debounceMs: 5,
    storage: new MemoryStorage({ 'ach.showWelcome': 'false' }),
    answers: {
      save_draft: () => {
        if (draftFails) throw 'Could not keep a draft of the unsaved changes: disk full';
        return null;
      },
      score_matrix: () => {
        if (scoreFails) throw 'matrix "First", evidence 1: expected 2 value(s), found 1';
        return SCORES;
      },
      save_project: ({ path }) => {
        if (saveFails) throw `Could not save ${path}: No space left on device (os error 28)`;
        return null;
      },
    },
  });
  rate(controller);
  await until(() => errorText(doc)?.includes('disk full'), 'the draft warning');
  draftFails = false;
  rate(controller, 'unexpected'); // the next write succeeds
  await until(() => errorText(doc) === null, 'the draft warning gone');

  scoreFails = true;
  rate(controller, 'noBearing');
  await controller.settle();
  assert.match(errorText(doc), /expected 2 value/);
  scoreFails = false;
  rate(controller, 'expected');
  await controller.settle();
  assert.equal(errorText(doc), null, 'the score error went with the next score');

  // An analysis's error goes with the next answer of that analysis.
  let decisiveFails = true;
  controller.backend.decisiveRows = async () => {
    if (decisiveFails) throw 'the analysis failed';
    return { thresholdDb: 3, all: [], rows: [], smallestMargin: null };
  };
  controller.leaveEnterEvidence();
  await controller.handlers.requestDecisive();
  assert.equal(errorText(doc), 'the analysis failed');
  decisiveFails = false;
  await controller.handlers.requestDecisive();
  assert.equal(errorText(doc), null);
  assert.ok(doc.querySelector('aside.decisive'));

  await controller.queue(() => controller.files.saveTo('/docs/full.ach'));
  const full = 'Could not save /docs/full.ach: No space left on device (os error 28)';
  assert.equal(errorText(doc), full);
  rate(controller, 'veryUnexpected');
  await controller.settle();
  await sleep(400);
  assert.equal(errorText(doc), full, 'a score or a draft does not answer for a save');
  saveFails = false;
  await controller.queue(() => controller.files.saveTo('/docs/full.ach'));
  assert.equal(errorText(doc), null);
  assert.equal(state.dirty, false);
});

test('the page loaded again after its web process ended takes its own work back, unasked', async () => {
  const own = {
    id: 'draft-1765838400000000-4242.json',
    savedAt: '2026-12-15T22:40:05.123Z',
    path: '/docs/case.ach',
    matrix: 0,
    changedOnDisk: false,
    project: project('Unsaved work'),
  };
  const { doc, bridge, controller, state } = await startController({
    defaults: DEFAULTS,
    debounceMs: 5,
    answers: { take_reloaded_work: { draft: own }, read_draft: () => assert.fail('no offer') },
  });
  assert.equal(doc.querySelector('dialog'), null, 'no question, no welcome');
  assert.equal(state.project.title, 'Unsaved work');
  assert.equal(state.path, '/docs/case.ach');
  assert.equal(state.dirty, true);
  assert.equal(errorText(doc), MESSAGES.pageReloaded);
  assert.equal(doc.querySelector('.file-name').textContent, 'case.ach •');

  // The draft is this session's own: kept while unsaved, removed by the save.
  await sleep(400);
  assert.deepEqual(bridge.named('discard_draft'), []);
  bridge.deliver('save');
  await controller.tail;
  await controller.drafts.idle();
  assert.deepEqual(bridge.named('discard_draft'), [{}]);

  const empty = await startController({
    defaults: DEFAULTS,
    answers: { take_reloaded_work: { draft: null } },
  });
  assert.equal(errorText(empty.doc), MESSAGES.pageReloadedNothingKept);
  assert.equal(empty.state.project.title, 'New');
});
