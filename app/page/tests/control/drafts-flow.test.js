// The draft of unsaved work as the controller drives it: the offer at start (before the
// welcome and before a handed-over document), Restore, Discard and Escape, a damaged
// draft, and the draft written while changes are unsaved and removed once they are not.

import test from 'node:test';
import assert from 'node:assert/strict';
import { setTimeout as sleep } from 'node:timers/promises';

import { DRAFT_TEXTS } from '../../model/texts.js';
import { evidenceRecord, matrixRecord, projectRecord, startController } from '../fixtures.js';

function project(title) {
  const row = evidenceRecord('1', { values: ['expected', null] });
  return projectRecord(
    [matrixRecord('First', ['H1', 'H2'], [row]), matrixRecord('Second', ['H1', 'H2'], [row])],
    {
      title,
    },
  );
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

const DRAFT = {
  id: 'draft-1765838400000000-4242.json',
  savedAt: '2026-12-15T22:40:05.123Z',
  path: '/docs/case.ach',
  matrix: 1,
  changedOnDisk: false,
  project: project('From the draft'),
};

const DEFAULTS = {
  take_pending_open: null,
  read_draft: null,
  take_reloaded_work: null,
  save_draft: null,
  discard_draft: null,
  new_project: () => project('New'),
  load_project: ({ path }) => ({ path, project: project('Loaded') }),
  remember_recent: ({ path }) => [path],
  recent_files: [],
  confirm_discard: true,
  save_project: null,
  set_unsaved: null,
  set_menu_state: null,
  score_matrix: SCORES,
};

/** A controller whose boot may still wait on the draft dialog. */
async function begin(answers = {}) {
  const started = await startController({
    answers,
    defaults: DEFAULTS,
    debounceMs: 5,
    awaitBoot: false,
  });
  const { doc } = started;
  for (let i = 0; i < 50 && !doc.querySelector('dialog') && !started.state.project; i++)
    await sleep(1);
  return started;
}

const dialog = (doc, className) => doc.querySelector(`dialog.${className}`);
const lines = (doc) =>
  [...dialog(doc, 'draft-dialog').querySelectorAll('p')].map((p) => p.textContent);
const press = (doc, key) =>
  dialog(doc, 'draft-dialog').dispatchEvent(
    new doc.defaultView.KeyboardEvent('keydown', { key, bubbles: true }),
  );
// Long enough for the draft keeper's pause after a change.
const draftWritten = () => sleep(400);

test('a draft is offered at start, before the welcome; Restore brings its work back, unsaved', async () => {
  const { doc, bridge, controller, state } = await begin({ read_draft: DRAFT });
  const offer = dialog(doc, 'draft-dialog');
  assert.ok(offer);
  assert.equal(dialog(doc, 'welcome-dialog'), null, 'the welcome waits');
  assert.deepEqual(lines(doc), [
    'Veradin closed with unsaved changes to case.ach.',
    DRAFT_TEXTS.time(new Date(DRAFT.savedAt).toLocaleString()),
  ]);
  assert.deepEqual(
    [...offer.querySelectorAll('button')].map((b) => [b.dataset.key, b.textContent]),
    [
      ['draft-restore', 'Restore'],
      ['draft-discard', 'Discard'],
    ],
  );
  assert.equal(doc.activeElement, offer.querySelector('[data-key="draft-restore"]'));
  assert.equal(bridge.named('new_project').length, 0, 'the start waits for the choice');

  offer.querySelector('[data-key="draft-restore"]').click();
  await controller.ready;
  assert.equal(dialog(doc, 'draft-dialog'), null);
  assert.equal(dialog(doc, 'welcome-dialog'), null, 'back at work: no welcome');
  assert.equal(state.path, '/docs/case.ach');
  assert.equal(state.project.title, 'From the draft');
  assert.equal(state.activeMatrix, 1);
  assert.equal(state.dirty, true);
  assert.equal(doc.querySelector('.file-name').textContent, 'case.ach •');
  assert.equal(bridge.named('new_project').length, 0);

  // The restored draft goes once this session's own draft holds the work.
  assert.deepEqual(bridge.named('discard_draft'), []);
  await draftWritten();
  assert.deepEqual(bridge.named('save_draft'), [
    { path: '/docs/case.ach', matrix: 1, project: state.project },
  ]);
  assert.deepEqual(bridge.named('discard_draft'), [{ id: DRAFT.id }]);

  // Save writes to the draft's path, and this session's draft goes too.
  bridge.deliver('save');
  await controller.tail;
  await controller.drafts.idle();
  assert.deepEqual(
    bridge.named('save_project').map((args) => args.path),
    ['/docs/case.ach'],
  );
  assert.deepEqual(bridge.named('discard_draft'), [{ id: DRAFT.id }, {}]);
});

test('a restored draft stays unsaved through undo: no point of its history is the file', async () => {
  const { doc, controller, state } = await begin({ read_draft: DRAFT });
  dialog(doc, 'draft-dialog').querySelector('[data-key="draft-restore"]').click();
  await controller.ready;
  controller.undo();
  assert.equal(state.project.title, 'From the draft', 'nothing before the restore to undo into');
  controller.edit('setCell', [0, 0, 'veryUnexpected']);
  controller.undo();
  assert.equal(state.dirty, true);
  assert.equal(doc.querySelector('.file-name').textContent, 'case.ach •');
});

test('the offer names an untitled project, and says when the file changed on disk since', async () => {
  for (const [draft, expected] of [
    [{ ...DRAFT, path: null }, ['Veradin closed with unsaved changes to an untitled project.']],
    [
      { ...DRAFT, changedOnDisk: true },
      [
        'Veradin closed with unsaved changes to case.ach.',
        'The file was changed on disk since then.',
      ],
    ],
  ]) {
    const { doc } = await begin({ read_draft: draft });
    const shown = lines(doc);
    assert.deepEqual([shown[0], ...shown.slice(2)], expected);
  }
});

test('Discard removes the draft and Escape keeps it; either way the start goes on as usual', async () => {
  const discarded = await begin({ read_draft: DRAFT });
  dialog(discarded.doc, 'draft-dialog').querySelector('[data-key="draft-discard"]').click();
  await discarded.controller.ready;
  assert.deepEqual(discarded.bridge.named('discard_draft'), [{ id: DRAFT.id }]);
  assert.equal(discarded.state.project.title, 'New');
  assert.equal(discarded.state.dirty, false);
  assert.ok(dialog(discarded.doc, 'welcome-dialog'));

  const kept = await begin({ read_draft: DRAFT });
  press(kept.doc, 'Escape');
  await kept.controller.ready;
  assert.equal(dialog(kept.doc, 'draft-dialog'), null);
  assert.deepEqual(kept.bridge.named('discard_draft'), []);
  assert.equal(kept.state.project.title, 'New');
  assert.ok(dialog(kept.doc, 'welcome-dialog'));
});

test('a document handed over at start opens after the choice', async () => {
  const { doc, bridge, controller, state } = await begin({
    read_draft: DRAFT,
    take_pending_open: '/docs/other.ach',
  });
  assert.ok(dialog(doc, 'draft-dialog'));
  assert.deepEqual(bridge.named('load_project'), []);
  dialog(doc, 'draft-dialog').querySelector('[data-key="draft-discard"]').click();
  await controller.ready;
  assert.deepEqual(bridge.named('load_project'), [{ path: '/docs/other.ach' }]);
  assert.equal(state.path, '/docs/other.ach');
});

test('a damaged draft shows its message once, offers to show the file, and the start is ordinary', async () => {
  const file = '/d/my drafts/draft-1-1.json.damaged';
  const message = `The draft of unsaved changes could not be read (not valid JSON: EOF at line 1 column 9); it was set aside as ${file}`;
  const { doc, state, bridge, controller } = await startController({
    answers: { read_draft: { damaged: { file, message } }, open_link: null },
    defaults: DEFAULTS,
  });
  assert.equal(dialog(doc, 'draft-dialog'), null);
  assert.equal(doc.querySelector('.error-bar .error-text').textContent, message);
  assert.equal(state.project.title, 'New');
  assert.equal(bridge.named('new_project').length, 1);

  const show = doc.querySelector('.error-bar [data-key="error-show-file"]');
  assert.equal(show.textContent, 'Show the File');
  show.click();
  await controller.tail;
  assert.deepEqual(bridge.named('open_link'), [{ link: 'file:///d/my%20drafts' }]);
  assert.equal(doc.querySelector('.error-bar .error-text').textContent, message, 'it stays');

  // A draft that could not be read now stays where it is; its message has no file to show.
  const kept = await startController({
    answers: {
      read_draft: () =>
        Promise.reject(
          'The draft of unsaved changes /d/drafts/draft-1-1.json could not be read now (Too many open files (os error 24)); it is kept and offered again at the next start',
        ),
    },
    defaults: DEFAULTS,
  });
  assert.match(
    kept.doc.querySelector('.error-bar .error-text').textContent,
    /could not be read now/,
  );
  assert.equal(kept.doc.querySelector('[data-key="error-show-file"]'), null);
});

test('unsaved changes keep a draft; saving, and replacing the project, remove it', async () => {
  const { doc, bridge, controller, state } = await startController({ defaults: DEFAULTS });
  controller.handlers.setMatrixName('Renamed');
  await draftWritten();
  assert.equal(bridge.named('save_draft').length, 1);
  assert.equal(bridge.named('save_draft')[0].project.matrices[0].name, 'Renamed');
  assert.equal(bridge.named('save_draft')[0].path, null);

  // Discarded through New: the project is replaced and the draft removed.
  bridge.deliver('new');
  await controller.tail;
  await controller.drafts.idle();
  assert.equal(state.dirty, false);
  assert.deepEqual(bridge.named('discard_draft'), [{}]);

  // Written once the failure is over; a failing write shows once.
  let failing = true;
  const failure =
    'Could not keep a draft of the unsaved changes: /d/drafts: Read-only file system (os error 30)';
  const saveDraft = () => (failing ? Promise.reject(failure) : null);
  const second = await startController({ answers: { save_draft: saveDraft }, defaults: DEFAULTS });
  second.controller.handlers.setMatrixName('One');
  await draftWritten();
  assert.equal(second.doc.querySelector('.error-bar .error-text').textContent, failure);
  second.controller.handlers.dismissError();
  second.controller.handlers.setMatrixName('Two');
  await sleep(1100);
  assert.equal(second.doc.querySelector('.error-bar'), null, 'said once');
  failing = false;
  second.controller.handlers.setMatrixName('Three');
  await sleep(1100);
  assert.equal(second.bridge.named('save_draft').at(-1).project.matrices[0].name, 'Three');
  assert.equal(doc.querySelector('.error-bar'), null);
});

test('Quit with "Discard" removes the drafts before the application ends', async () => {
  const { doc, bridge, controller } = await begin({ read_draft: DRAFT, exit_app: null });
  dialog(doc, 'draft-dialog').querySelector('[data-key="draft-restore"]').click();
  await controller.ready;
  bridge.deliver('quit');
  await controller.tail;
  const order = bridge.calls
    .map(([name]) => name)
    .filter((name) => ['discard_draft', 'exit_app', 'confirm_discard'].includes(name));
  assert.deepEqual(order, ['confirm_discard', 'discard_draft', 'exit_app']);
  assert.deepEqual(bridge.named('discard_draft'), [{ id: DRAFT.id }]);
});

test('a draft keeps the identities of rows added before a crash, and the file gets them', async () => {
  const { controller, bridge } = await begin();
  await controller.ready;
  controller.edit('addEvidence', []);
  await draftWritten();
  const drafted = bridge.named('save_draft').at(-1).project.matrices[0].evidence.at(-1);
  assert.match(drafted.id, /^[0-9a-f]{32}$/);

  // The next start restores that draft: the row comes back as it was, identity and all.
  const again = await begin({
    read_draft: { ...DRAFT, matrix: 0, project: bridge.named('save_draft').at(-1).project },
  });
  dialog(again.doc, 'draft-dialog').querySelector('[data-key="draft-restore"]').click();
  await again.controller.ready;
  assert.equal(again.state.project.matrices[0].evidence.at(-1).id, drafted.id);
  again.bridge.deliver('save');
  await again.controller.tail;
  const saved = again.bridge.named('save_project')[0].project.matrices[0].evidence.at(-1);
  assert.equal(saved.id, drafted.id);
});
