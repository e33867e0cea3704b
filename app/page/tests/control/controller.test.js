import test from 'node:test';
import assert from 'node:assert/strict';
import { setImmediate as tick } from 'node:timers/promises';

import { commandBackend } from '../../control/bridge.js';
import { PageController } from '../../control/controller.js';
import { MESSAGES } from '../../model/texts.js';
import {
  MemoryStorage,
  deferred,
  evidenceRecord,
  fakeBridge as sharedFakeBridge,
  mainPage,
  matrixRecord,
  projectRecord,
  startController,
  until,
} from '../fixtures.js';

// ---- Fixtures ---------------------------------------------------------------------

function row(number, values, name = `Row ${number}`) {
  return evidenceRecord(number, { name, values });
}

function project(
  name = 'Case',
  evidence = [row('1', ['noBearing', null]), row('2', ['veryUnexpected', 'noBearing'])],
) {
  return projectRecord([matrixRecord(name, ['Spy', 'Accident'], evidence)]);
}

const SCORES = {
  absolute: [-3, 0],
  relative: [-3, 0],
  legacy: [2, 0],
  legacyWeighted: [2, 0],
  diagnosticity: [1, 2],
  order: [1, 0],
  disagreement: [false, false],
};

const DEFAULTS = {
  take_pending_open: null,
  read_draft: null,
  take_reloaded_work: null,
  save_draft: null,
  discard_draft: null,
  new_project: () => project('Matrix 1'),
  example_project: () => project('Border build-up'),
  recent_files: [],
  remember_recent: ({ path }) => [path],
  forget_recent: [],
  set_unsaved: null,
  set_menu_state: null,
  set_undo_state: null,
  score_matrix: SCORES,
  carrying_rows: { thresholdDb: 3, all: [], rows: [], smallestMargin: null },
  lead_robustness: { leader: 1, challengers: [] },
  decisive_sources: { leader: 1, sharedRows: 0, sharedSources: 0, countedOnce: {}, sources: [] },
};

// The shared fakes with this file's native answers.
const fakeBridge = (answers, options) =>
  sharedFakeBridge(answers, { defaults: DEFAULTS, ...options });
const page = (options) => mainPage(options).document;
/** A booted controller on a fresh page; `debounceMs` short so tests need not wait long. */
const start = (options = {}) => startController({ defaults: DEFAULTS, ...options });

/** Delivers a menu id as the host does and waits until its queue job has run. */
async function menu(bridge, controller, id) {
  bridge.deliver(id);
  await controller.tail;
}

const errorText = (doc) => doc.querySelector('.error-bar .error-text')?.textContent ?? null;
const welcomeOpen = (doc) => doc.querySelector('dialog.welcome-dialog') !== null;
const commands = (bridge) => bridge.calls.map(([name]) => name);

// ---- Boot -------------------------------------------------------------------------

test('boot', async (t) => {
  await t.test(
    'without a handed-over file: untitled project in Enter Evidence mode, then the welcome',
    async () => {
      const { doc, bridge, state } = await start();
      assert.deepEqual(
        commands(bridge).filter(
          (name) =>
            !['set_menu_state', 'set_undo_state', 'set_unsaved', 'score_matrix'].includes(name),
        ),
        ['take_pending_open', 'take_reloaded_work', 'read_draft', 'new_project', 'recent_files'],
      );
      assert.equal(state.project.matrices[0].name, 'Matrix 1');
      assert.equal(state.path, null);
      assert.equal(state.enterEvidence, true);
      assert.equal(state.error, null);
      assert.ok(welcomeOpen(doc));
      // The welcome offers the start-up choice, and unticking it is remembered.
      const box = doc.querySelector('[data-key="welcome-startup"]');
      assert.equal(box.checked, true);
    },
  );

  await t.test(
    'the empty state is drawn in the constructing turn, after the boot asked for a handed-over file',
    async () => {
      const doc = page();
      const bridge = fakeBridge({ take_pending_open: () => new Promise(() => {}) }); // never answers
      new PageController({
        root: doc.getElementById('app'),
        backend: commandBackend(bridge),
        storage: null,
      });
      // Promise jobs only: nothing in between may wait for a task or a timer.
      for (let i = 0; i < 10; ++i) await Promise.resolve();
      assert.equal(commands(bridge)[0], 'take_pending_open');
      assert.ok(doc.querySelector('.toolbar'));
    },
  );

  await t.test(
    'the stored choice "false" keeps the welcome closed; no storage shows it without the choice',
    async () => {
      const off = await start({ storage: new MemoryStorage({ 'ach.showWelcome': 'false' }) });
      assert.equal(welcomeOpen(off.doc), false);
      const none = await start({ storage: null });
      assert.ok(welcomeOpen(none.doc));
      assert.equal(none.doc.querySelector('[data-key="welcome-startup"]'), null);
    },
  );

  await t.test('a handed-over file opens with its path and is remembered; no welcome', async () => {
    const { doc, bridge, state } = await start({
      answers: {
        take_pending_open: '/docs/case.achz',
        load_project: ({ path }) => ({ path, project: project('From disk') }),
      },
    });
    assert.equal(state.path, '/docs/case.achz');
    assert.equal(state.project.matrices[0].name, 'From disk');
    assert.deepEqual(bridge.named('remember_recent'), [{ path: '/docs/case.achz' }]);
    assert.equal(bridge.named('new_project').length, 0);
    assert.equal(welcomeOpen(doc), false);
  });

  await t.test(
    'a handed-over file that fails leaves its message above a new untitled project',
    async () => {
      const message = '/docs/gone.ach: i/o error: No such file or directory';
      const { doc, bridge, state } = await start({
        answers: {
          take_pending_open: '/docs/gone.ach',
          load_project: () => Promise.reject(message),
        },
      });
      assert.equal(state.project.matrices[0].name, 'Matrix 1');
      assert.equal(state.path, null);
      assert.equal(errorText(doc), message);
      assert.equal(welcomeOpen(doc), false);
      // Handed over by the system, not taken from the recent list: nothing to forget.
      assert.equal(bridge.named('forget_recent').length, 0);
    },
  );

  await t.test(
    'a failed menu registration skips the pending file and still starts a project',
    async () => {
      const { doc, bridge, state } = await start({
        menuFails: true,
        answers: { take_pending_open: '/x.ach' },
      });
      assert.equal(bridge.named('take_pending_open').length, 0);
      assert.equal(state.project.matrices[0].name, 'Matrix 1');
      assert.equal(errorText(doc), 'the native bridge is not available');
    },
  );

  await t.test('a missing native command shows its own failure in the error bar', async () => {
    const { doc, state } = await start({
      answers: { recent_files: () => Promise.reject('unknown command `recent_files`') },
    });
    assert.equal(state.project.matrices[0].name, 'Matrix 1');
    assert.equal(errorText(doc), 'unknown command `recent_files`');
    assert.equal(welcomeOpen(doc), false);
  });

  await t.test('menu ids delivered during boot wait until boot is done', async () => {
    const pending = deferred();
    const doc = page();
    const bridge = fakeBridge({ take_pending_open: () => pending.promise });
    const controller = new PageController({
      root: doc.getElementById('app'),
      backend: commandBackend(bridge),
      storage: null,
    });
    await until(() => bridge.deliver, 'the menu listener');
    bridge.deliver('open-example');
    await tick();
    assert.equal(bridge.named('example_project').length, 0);
    pending.resolve(null);
    await controller.ready;
    await controller.tail;
    assert.deepEqual(
      commands(bridge).filter((n) => n.endsWith('_project')),
      ['new_project', 'example_project'],
    );
    assert.equal(controller.state.project.matrices[0].name, 'Border build-up');
  });
});

// ---- Scoring ----------------------------------------------------------------------

test('scoring', async (t) => {
  await t.test(
    'three rating changes within the debounce send one score_matrix with the latest matrix',
    async () => {
      const { bridge, controller, state } = await start({ debounceMs: 50 });
      await menu(bridge, controller, 'open-example');
      await controller.settle();
      const before = bridge.named('score_matrix').length;
      controller.setCell(0, 0, 'veryExpected');
      controller.setCell(0, 1, 'unexpected');
      controller.setCell(1, 0, null);
      await until(() => bridge.named('score_matrix').length > before, 'the request');
      await controller.settle();
      assert.equal(bridge.named('score_matrix').length, before + 1);
      const sent = bridge.named('score_matrix').at(-1).matrix.evidence;
      assert.deepEqual([sent[0].values, sent[1].values[0]], [['veryExpected', 'unexpected'], null]);
      assert.equal(state.scoresStale, false);
      assert.deepEqual(state.scores, SCORES);
    },
  );

  await t.test(
    'a result that arrives after a further edit is dropped; the newer request wins',
    async () => {
      const answers = [];
      const { bridge, controller, state } = await start({
        answers: {
          score_matrix: () => {
            const answer = deferred();
            answers.push(answer);
            return answer.promise;
          },
        },
      });
      await until(() => answers.length === 1, 'the boot request');
      answers[0].resolve(SCORES);
      await controller.settle();
      controller.setCell(0, 0, 'expected');
      await until(() => answers.length === 2, 'the first request');
      controller.setCell(0, 0, 'unexpected');
      await until(() => answers.length === 3, 'the second request');
      answers[1].resolve({ ...SCORES, order: [0, 1] });
      await until(() => controller.scores.requests.inflight.size === 1, 'the first answer');
      assert.equal(state.scoresStale, true, 'the late result must not count');
      answers[2].resolve(SCORES);
      await controller.settle();
      assert.equal(state.scoresStale, false);
      assert.deepEqual(state.viewCols, [1, 0]);
      assert.equal(bridge.named('score_matrix').length, 3);
    },
  );

  await t.test(
    'a failing score request shows its message and leaves the scores stale',
    async () => {
      const message = 'matrix "Case", evidence "Row 1": expected 2 value(s), found 1';
      const { doc, controller, state } = await start({
        answers: { score_matrix: () => Promise.reject(message) },
      });
      await controller.settle();
      controller.setCell(0, 0, 'expected');
      await controller.settle();
      assert.equal(state.scoresStale, true);
      assert.equal(errorText(doc), message);
    },
  );

  await t.test(
    'two quick decisive requests send one carrying_rows; asking again closes the panel',
    async () => {
      const answer = deferred();
      const { doc, bridge, controller, state } = await start({
        answers: { carrying_rows: () => answer.promise },
      });
      await menu(bridge, controller, 'open-example');
      controller.leaveEnterEvidence();
      const first = controller.handlers.requestDecisive();
      const second = controller.handlers.requestDecisive();
      answer.resolve({
        thresholdDb: 3,
        all: [{ row: 1, leader: 0, margin: 0.5, flips: true }],
        rows: [{ row: 1, leader: 0, margin: 0.5, flips: true }],
        smallestMargin: [1, 0.5],
      });
      await Promise.all([first, second]);
      assert.deepEqual(bridge.named('carrying_rows'), [
        { matrix: state.project.matrices[0], thresholdDb: 3 },
      ]);
      assert.ok(doc.querySelector('aside.decisive'));
      assert.deepEqual([...state.decisiveFlips], [1]);
      await controller.handlers.requestDecisive();
      assert.equal(state.decisive, null);
      assert.equal(doc.querySelector('aside.decisive'), null);
      assert.equal(bridge.named('carrying_rows').length, 1);
    },
  );

  await t.test(
    'two quick robustness requests send one lead_robustness; asking again closes the panel',
    async () => {
      const answer = deferred();
      const { doc, bridge, controller, state } = await start({
        answers: { lead_robustness: () => answer.promise },
      });
      await menu(bridge, controller, 'open-example');
      controller.leaveEnterEvidence();
      await controller.handlers.requestDecisive();
      const first = controller.handlers.requestRobustness();
      const second = controller.handlers.requestRobustness();
      answer.resolve({
        leader: 0,
        challengers: [
          {
            hypothesis: 1,
            behindDb: 3,
            ratingsToOvertake: 1,
            changes: [{ evidence: 1, hypothesis: 0, from: 'noBearing', to: 'veryUnexpected' }],
          },
        ],
      });
      await Promise.all([first, second]);
      assert.deepEqual(bridge.named('lead_robustness'), [{ matrix: state.project.matrices[0] }]);
      assert.ok(doc.querySelector('aside.decisive + aside.robustness-panel'));
      assert.deepEqual([...state.leadRestsOn], ['1:0']);
      // Each panel closes on its own button.
      await controller.handlers.requestDecisive();
      assert.equal(doc.querySelector('aside.decisive'), null);
      assert.ok(doc.querySelector('aside.robustness-panel'));
      await controller.handlers.requestRobustness();
      assert.equal(state.robustness, null);
      assert.equal(doc.querySelector('aside.robustness-panel'), null);
      assert.equal(bridge.named('lead_robustness').length, 1);
    },
  );

  await t.test(
    'every line of the analyses and every score row is a button that selects the cell it names',
    async () => {
      const { doc, bridge, controller, state } = await start({
        answers: {
          carrying_rows: {
            thresholdDb: 3,
            all: [{ row: 1, leader: 0, margin: 0.5, flips: true }],
            rows: [{ row: 1, leader: 0, margin: 0.5, flips: true }],
            smallestMargin: [1, 0.5],
          },
          lead_robustness: {
            leader: 1,
            challengers: [
              {
                hypothesis: 0,
                behindDb: 3,
                ratingsToOvertake: 1,
                changes: [{ evidence: 1, hypothesis: 1, from: 'noBearing', to: 'veryUnexpected' }],
              },
            ],
          },
        },
      });
      await menu(bridge, controller, 'open-example');
      controller.leaveEnterEvidence();
      await until(() => state.scores !== null);
      await controller.handlers.requestDecisive();
      await controller.handlers.requestRobustness();
      const button = (key) => doc.querySelector(`[data-key="${key}"]`);
      // Each is named by its visible text, a score row by its whole row in column order.
      const named = [
        ['decisive-line:0', 'Without E2, Spy leads by 0.5 dB. (changes the leader)'],
        ['challenger-line:0', 'Spy: 1 rating, 3.0 dB behind'],
        ['change-line:0:0', 'Row 2 under Accident: 0 → --'],
      ];
      for (const [key, text] of named) {
        assert.equal(button(key).localName, 'button', key);
        assert.equal(button(key).textContent, text);
        assert.equal(button(key).closest('li').firstChild, button(key));
      }
      // A change's ratings in words: a reader says no symbol as meant.
      assert.equal(
        button('change-line:0:0').getAttribute('aria-label'),
        'Row 2 under Accident: No bearing (3) to Very unexpected (1)',
      );
      assert.equal(button('score-row:0').textContent, 'Weight of evidence');
      assert.equal(
        button('score-row:0').getAttribute('aria-label'),
        'Weight of evidence: Spy \u22123.0 dB, Accident 0.0 dB',
      );
      assert.equal(
        button('score-row:1').getAttribute('aria-label'),
        'Inconsistency Score: Spy 2, Accident 0',
      );

      // A click selects the cell the line names, what it leaves out stays the selection's,
      // and the focus goes to that cell.
      const clicks = [
        ['decisive-line:0', { evidence: 0, hypothesis: 0 }, { evidence: 1, hypothesis: 0 }],
        ['challenger-line:0', { evidence: 1, hypothesis: 1 }, { evidence: 1, hypothesis: 0 }],
        ['change-line:0:0', { evidence: 0, hypothesis: 0 }, { evidence: 1, hypothesis: 1 }],
        ['score-row:0', { evidence: 0, hypothesis: 0 }, { evidence: 0, hypothesis: 1 }],
        ['score-row:1', { evidence: 1, hypothesis: 1 }, { evidence: 1, hypothesis: 0 }],
      ];
      for (const [key, before, after] of clicks) {
        controller.handlers.selectCell(before.evidence, before.hypothesis);
        button(key).click();
        assert.deepEqual(state.selection, after, key);
        assert.equal(
          doc.activeElement.getAttribute('data-key'),
          `cell:${after.evidence}:${after.hypothesis}`,
          key,
        );
      }
    },
  );

  await t.test(
    'a robustness result for a matrix changed meanwhile is dropped; a failure shows its message',
    async () => {
      const answers = [];
      const { doc, bridge, controller, state } = await start({
        answers: {
          lead_robustness: () => {
            const answer = deferred();
            answers.push(answer);
            return answer.promise;
          },
        },
      });
      await menu(bridge, controller, 'open-example');
      controller.leaveEnterEvidence();
      const asked = controller.handlers.requestRobustness();
      controller.setCell(0, 0, 'unexpected');
      answers[0].resolve({ leader: 1, challengers: [] });
      await asked;
      assert.equal(state.robustness, null);
      assert.equal(doc.querySelector('aside.robustness-panel'), null);

      // Asked again for the matrix as it is now, the answer counts.
      const again = controller.handlers.requestRobustness();
      answers[1].resolve({ leader: 1, challengers: [] });
      await again;
      assert.equal(
        doc.querySelector('aside.robustness-panel .robustness-line').textContent,
        'There is no other hypothesis to compare.',
      );
      assert.deepEqual(bridge.named('lead_robustness')[1], { matrix: state.project.matrices[0] });

      controller.setCell(0, 0, 'expected');
      assert.equal(
        doc.querySelector('aside.robustness-panel'),
        null,
        'a rating change clears the panel',
      );
      const message = 'matrix "Case", evidence "Row 1": expected 2 value(s), found 1';
      const failing = controller.handlers.requestRobustness();
      answers[2].reject(message);
      await failing;
      assert.equal(errorText(doc), message);
      assert.equal(state.robustness, null);
    },
  );

  await t.test(
    'the sources panel: asked for the matrix shown, a line selects its rows, any change closes it',
    async () => {
      const answers = [];
      const { doc, bridge, controller, state } = await start({
        answers: {
          decisive_sources: () => {
            const answer = deferred();
            answers.push(answer);
            return answer.promise;
          },
        },
      });
      const SOURCES = {
        leader: 1,
        sharedRows: 2,
        sharedSources: 1,
        countedOnce: { leader: 1, marginDb: 1.5 },
        sources: [
          {
            source: 'https://wire.example/a',
            evidence: [0, 1],
            leader: 0,
            marginDb: 3.02,
            changesLeader: true,
            underThreeDb: false,
          },
        ],
      };
      await menu(bridge, controller, 'open-example');
      controller.leaveEnterEvidence();
      const asked = controller.handlers.requestSources();
      answers[0].resolve(SOURCES);
      await asked;
      assert.deepEqual(bridge.named('decisive_sources'), [{ matrix: state.project.matrices[0] }]);
      assert.equal(
        doc.querySelector('[data-key="sources-btn"]').getAttribute('aria-pressed'),
        'true',
      );
      const lines = () =>
        [...doc.querySelectorAll('aside.sources-panel .sources-line')].map((n) => n.textContent);
      assert.deepEqual(lines(), [
        '2 rows come from 1 shared source; counted once each, Accident leads by 1.5 dB.',
        'Without https://wire.example/a (2 rows), Spy leads by 3.0 dB. (changes the leader)',
      ]);

      // A click on the line selects its rows: marked in the matrix, the selection on the first.
      state.selection = { evidence: 1, hypothesis: 1 };
      doc.querySelector('[data-key="source-line:0"]').click();
      assert.deepEqual([...state.sourceRows], [0, 1]);
      assert.deepEqual(state.selection, { evidence: 0, hypothesis: 1 });
      assert.deepEqual(
        [...doc.querySelectorAll('tr.source-picked')].map((tr) => tr.dataset.evidence),
        ['0', '1'],
      );

      // Any change ends the answer, a name as much as a rating: panel and marks go.
      controller.handlers.setEvidenceName(0, 'Renamed');
      assert.equal(state.sources, null);
      assert.equal(doc.querySelector('aside.sources-panel'), null);
      assert.equal(doc.querySelectorAll('tr.source-picked').length, 0);

      // An answer for the links as they were is dropped; undone, the change ends it too.
      const late = controller.handlers.requestSources();
      controller.handlers.setEvidenceDetail(1, 'link', 'https://wire.example/a');
      answers[1].resolve(SOURCES);
      await late;
      assert.equal(state.sources, null);
      const again = controller.handlers.requestSources();
      answers[2].resolve(SOURCES);
      await again;
      assert.ok(doc.querySelector('aside.sources-panel'));
      controller.undo();
      assert.equal(doc.querySelector('aside.sources-panel'), null);
    },
  );

  await t.test('the decisive menu id is ignored in Enter Evidence mode', async () => {
    const { bridge, controller } = await start();
    await menu(bridge, controller, 'carrying-rows');
    assert.equal(bridge.named('carrying_rows').length, 0);
  });
});

// ---- Adding -----------------------------------------------------------------------

test("a new item's name field takes the focus with its default name selected, also after the scores", async () => {
  for (const [button, key, name] of [
    ['add-evidence', 'ev-name:2', 'Evidence 3'],
    ['add-hypothesis', 'hyp-name:2', 'Hypothesis 3'],
    ['duplicate-matrix', 'matrix-name', 'Matrix 1 (copy)'],
  ]) {
    const { doc, controller } = await start();
    doc.querySelector(`[data-key="${button}"]`).click();
    await controller.settle();
    const field = doc.activeElement;
    assert.equal(field.dataset.key, key, button);
    assert.deepEqual(
      [field.value, field.selectionStart, field.selectionEnd],
      [name, 0, name.length],
      button,
    );
  }
});

// ---- Files ------------------------------------------------------------------------

test('files', async (t) => {
  await t.test('an edit made while a file loads wins over the load', async () => {
    const load = deferred();
    const { doc, bridge, controller, state } = await start({
      answers: { load_project: () => load.promise },
    });
    await menu(bridge, controller, 'open-example');
    bridge.deliver('open-path:/docs/case.ach');
    await until(() => bridge.named('load_project').length === 1, 'the load');
    controller.setCell(0, 0, 'expected');
    load.resolve({ path: '/docs/case.ach', project: project('From disk') });
    await controller.tail;
    assert.equal(errorText(doc), MESSAGES.loadRaced);
    assert.equal(state.project.matrices[0].name, 'Border build-up');
    assert.equal(state.project.matrices[0].evidence[0].values[0], 'expected');
    assert.equal(bridge.named('remember_recent').length, 0);
  });

  await t.test(
    'an open or a save that waits on the disk shows the page busy until it ends',
    async () => {
      const load = deferred();
      const save = deferred();
      const { doc, bridge, controller, state } = await start({
        busyDelayMs: 5,
        answers: { load_project: () => load.promise, save_project: () => save.promise },
      });
      const busy = () => ({
        cursor: doc.documentElement.classList.contains('busy'),
        status: doc.querySelector('.busy-status[role="status"]')?.textContent ?? '',
      });
      bridge.deliver('open-path:/docs/case.ach');
      await until(() => busy().cursor, 'the page busy opening');
      assert.deepEqual(busy(), { cursor: true, status: 'Opening case.ach…' });
      assert.equal(doc.getElementById('app').getAttribute('aria-busy'), 'true');
      load.resolve({ path: '/docs/case.ach', project: project('From disk') });
      await controller.tail;
      assert.deepEqual(busy(), { cursor: false, status: '' });
      assert.equal(state.path, '/docs/case.ach');

      bridge.deliver('save');
      await until(() => busy().cursor, 'the page busy saving');
      assert.equal(busy().status, 'Saving case.ach…');
      save.reject('/docs/case.ach: i/o error: No space left on device');
      await controller.tail;
      assert.deepEqual(busy(), { cursor: false, status: '' });
      assert.equal(errorText(doc), '/docs/case.ach: i/o error: No space left on device');
    },
  );

  await t.test('New with unsaved changes asks first; "no" keeps everything', async () => {
    const { bridge, controller, state } = await start({ answers: { confirm_discard: false } });
    controller.setCell(0, 0, 'expected');
    await menu(bridge, controller, 'open-example');
    assert.deepEqual(bridge.named('confirm_discard'), [{ message: 'Discard unsaved changes?' }]);
    assert.equal(state.project.matrices[0].name, 'Matrix 1');
    assert.equal(state.dirty, true);
  });

  await t.test('Save As suggests the file name, or untitled.achz', async () => {
    const { bridge, controller, state } = await start({ answers: { pick_save_path: null } });
    await menu(bridge, controller, 'save');
    state.path = '/docs/case.ach';
    await menu(bridge, controller, 'save-as');
    state.path = 'C:\\docs\\Case.ACHZ';
    await menu(bridge, controller, 'save-as');
    assert.deepEqual(bridge.named('pick_save_path'), [
      { suggested: 'untitled.achz' },
      { suggested: 'case.ach' },
      { suggested: 'Case.ACHZ' },
    ]);
    assert.equal(bridge.named('save_project').length, 0, 'a cancelled picker ends the flow');
  });

  await t.test(
    'Save writes the project with the marker, clears the changed mark and remembers the path',
    async () => {
      const { doc, bridge, controller, state } = await start({
        answers: { pick_save_path: '/docs/new.achz', save_project: null },
      });
      controller.setCell(0, 0, 'expected');
      await menu(bridge, controller, 'save');
      const [saved] = bridge.named('save_project');
      assert.equal(saved.path, '/docs/new.achz');
      assert.equal(saved.emitMarker, true);
      assert.equal(saved.project.matrices[0].evidence[0].values[0], 'expected');
      assert.equal(state.dirty, false);
      assert.equal(state.path, '/docs/new.achz');
      assert.deepEqual(state.recent, ['/docs/new.achz']);
      assert.equal(doc.querySelector('.file-name').textContent, 'new.achz');
      // Save again goes straight to the known path.
      await menu(bridge, controller, 'save');
      assert.equal(bridge.named('pick_save_path').length, 1);
      assert.equal(bridge.named('save_project').length, 2);
    },
  );

  await t.test(
    'Save gives rows and hypotheses read without an identity one, no step and no change mark',
    async () => {
      const { bridge, controller, state } = await start({
        answers: { pick_save_path: '/docs/new.achz', save_project: null },
      });
      await menu(bridge, controller, 'save');
      const [first] = bridge.named('save_project');
      const matrix = first.project.matrices[0];
      const given = [...matrix.hypotheses, ...matrix.evidence].map((record) => record.id);
      for (const id of given) assert.match(id, /^[0-9a-f]{32}$/);
      // The state holds them too, so the next save writes the same ones.
      assert.deepEqual(
        [...state.project.matrices[0].hypotheses, ...state.project.matrices[0].evidence].map(
          (record) => record.id,
        ),
        given,
      );
      assert.equal(state.dirty, false);
      assert.equal(controller.history.size, 0);
      await menu(bridge, controller, 'save');
      const second = bridge.named('save_project')[1].project.matrices[0];
      assert.deepEqual(
        [...second.hypotheses, ...second.evidence].map((record) => record.id),
        given,
      );
    },
  );

  await t.test(
    'a failed save shows its message and keeps the changed mark and the path',
    async () => {
      const message = '/ro/case.ach: i/o error: Permission denied';
      const { doc, bridge, controller, state } = await start({
        answers: { pick_save_path: '/ro/case.ach', save_project: () => Promise.reject(message) },
      });
      controller.setCell(0, 0, 'expected');
      await menu(bridge, controller, 'save');
      assert.equal(errorText(doc), message);
      assert.equal(state.dirty, true);
      assert.equal(state.path, null);
      assert.equal(bridge.named('remember_recent').length, 0);
    },
  );

  await t.test(
    'a recent file that is gone leaves the list; one that failed for a passing reason stays',
    async () => {
      const cases = [
        ['i/o error: No such file or directory (os error 2)', true],
        ['i/o error: Not a directory (os error 20)', true],
        ['xml error: the document ends inside <EVIDENCE>', true],
        ['i/o error: Too many open files (os error 24)', false],
        ['i/o error: Input/output error (os error 5)', false],
        ['i/o error: Permission denied (os error 13)', false],
      ];
      for (const [message, dropped] of cases) {
        const { doc, bridge, controller, state } = await start({
          answers: {
            recent_files: ['/docs/gone.ach', '/docs/kept.ach'],
            load_project: () => Promise.reject(message),
            forget_recent: ['/docs/kept.ach'],
          },
        });
        await menu(bridge, controller, 'open-recent:/docs/gone.ach');
        assert.deepEqual(
          bridge.named('forget_recent'),
          dropped ? [{ path: '/docs/gone.ach' }] : [],
          message,
        );
        assert.deepEqual(
          state.recent,
          dropped ? ['/docs/kept.ach'] : ['/docs/gone.ach', '/docs/kept.ach'],
        );
        assert.equal(errorText(doc), message);
      }
    },
  );

  await t.test('the welcome dialog closes when its action loads a project', async () => {
    const { doc, controller, state } = await start();
    assert.ok(welcomeOpen(doc));
    doc.querySelector('[data-key="welcome-example"]').click();
    await until(() => state.project.matrices[0].name === 'Border build-up', 'the example');
    await controller.tail;
    assert.equal(welcomeOpen(doc), false);
  });

  await t.test('close-requested with unsaved changes asks, then ends the application', async () => {
    const { bridge, controller } = await start({
      answers: { confirm_discard: true, exit_app: null },
    });
    controller.setCell(0, 0, 'expected');
    await menu(bridge, controller, 'close-requested');
    assert.deepEqual(commands(bridge).slice(-2), ['confirm_discard', 'exit_app']);
  });

  await t.test('export', async () => {
    const { doc, bridge, controller, state } = await start({
      answers: { pick_export_path: '/out/case.csv', write_text_file: null },
    });
    await menu(bridge, controller, 'open-example');
    state.path = '/docs/case.achz';
    controller.leaveEnterEvidence();
    controller.setCell(0, 0, 'expected'); // scoring pending: the export waits for it
    await menu(bridge, controller, 'export-csv');
    assert.deepEqual(bridge.named('pick_export_path'), [{ suggested: 'case.csv', kind: 'csv' }]);
    const [written] = bridge.named('write_text_file');
    assert.equal(written.path, '/out/case.csv');
    assert.match(written.contents, /Weight of evidence/);
    assert.equal(errorText(doc), null);
  });

  await t.test('the spreadsheet export scores the other matrices and writes them all', async () => {
    const note = '/out/case.xlsx: a text longer than a spreadsheet cell holds was cut';
    const { doc, bridge, controller, state } = await start({
      answers: { pick_export_path: '/out/case.xlsx', write_spreadsheet: note },
    });
    await menu(bridge, controller, 'open-example');
    state.path = '/docs/case.achz';
    controller.leaveEnterEvidence();
    await menu(bridge, controller, 'duplicate-matrix');
    await controller.settle();
    const scored = bridge.named('score_matrix').length;
    await menu(bridge, controller, 'export-xlsx');
    const others = bridge.named('score_matrix').slice(scored);
    assert.deepEqual(
      others.map(({ matrix }) => matrix.name),
      [state.project.matrices[0].name],
      'the matrix not on screen',
    );
    assert.deepEqual(bridge.named('pick_export_path'), [{ suggested: 'case.xlsx', kind: 'xlsx' }]);
    const [written] = bridge.named('write_spreadsheet');
    assert.equal(written.path, '/out/case.xlsx');
    assert.deepEqual(
      written.workbook.sheets.map((sheet) => [sheet.matrixName, sheet.scoreValues?.db]),
      state.project.matrices.map((matrix) => [matrix.name, [-3, 0]]),
    );
    assert.equal(written.workbook.active, 1);
    // Written all the same: the note is what the page says about it.
    assert.equal(errorText(doc), note);
  });

  await t.test('export refuses stale scores and a project without a matrix', async () => {
    const { doc, bridge, controller, state } = await start({
      answers: { score_matrix: () => Promise.reject('scoring failed') },
    });
    controller.leaveEnterEvidence();
    controller.setCell(0, 0, 'expected');
    await menu(bridge, controller, 'export-html');
    assert.equal(errorText(doc), MESSAGES.exportStale);
    await menu(bridge, controller, 'export-xlsx');
    assert.equal(errorText(doc), MESSAGES.exportStale);
    state.project.matrices = [];
    await menu(bridge, controller, 'export-html');
    assert.equal(errorText(doc), MESSAGES.exportNoMatrix);
    assert.equal(bridge.named('pick_export_path').length, 0);
  });
});

// ---- Reports to the native side ---------------------------------------------------

test('unsaved reporting', async (t) => {
  await t.test(
    'focusing a name reports true at once; leaving it unchanged for a button reports false',
    async () => {
      const { doc, bridge, controller } = await start({
        storage: new MemoryStorage({ 'ach.showWelcome': 'false' }),
      });
      await controller.unsavedTail;
      assert.deepEqual(bridge.named('set_unsaved').at(-1), { unsaved: false });
      const before = bridge.named('set_unsaved').length;
      doc.querySelector('[data-key="hyp-name:0"]').focus();
      await controller.unsavedTail;
      assert.deepEqual(bridge.named('set_unsaved').slice(before), [{ unsaved: true }]);
      doc.querySelector('[data-key="add-hypothesis"]').focus();
      await until(() => bridge.named('set_unsaved').length === before + 2, 'the report on leaving');
      assert.deepEqual(bridge.named('set_unsaved').at(-1), { unsaved: false });
    },
  );

  await t.test(
    'a failed true is retried once; a report equal to the last one is skipped',
    async () => {
      let failures = 2;
      const { bridge, controller } = await start({
        answers: {
          set_unsaved: ({ unsaved }) => (unsaved && failures-- > 0 ? Promise.reject('busy') : null),
        },
      });
      controller.setCell(0, 0, 'expected');
      await controller.unsavedTail;
      assert.deepEqual(bridge.named('set_unsaved').slice(-2), [
        { unsaved: true },
        { unsaved: true },
      ]);
      // Both tries failed: the last value sent is forgotten, so the next true goes out.
      const before = bridge.named('set_unsaved').length;
      controller.update();
      await controller.unsavedTail;
      assert.deepEqual(bridge.named('set_unsaved').slice(before), [{ unsaved: true }]);
      controller.update();
      await controller.unsavedTail;
      assert.equal(bridge.named('set_unsaved').length, before + 1);
    },
  );
});

test('menu state', async (t) => {
  await t.test(
    'sent only when it changes, and again after every scheme or appearance choice',
    async () => {
      const storage = new MemoryStorage();
      const { doc, bridge, controller, state } = await start({ storage });
      const sent = () => bridge.named('set_menu_state');
      assert.deepEqual(sent().at(-1), {
        scheme: 'safe',
        legacyWeighted: false,
        enterEvidence: true,
        hasMatrix: true,
        theme: 'system',
        showDetails: false,
        teamView: false,
      });
      const count = sent().length;
      controller.update();
      controller.setCell(0, 0, 'expected');
      assert.equal(sent().length, count, 'nothing in the menu changed');

      await menu(bridge, controller, 'colour-scheme:purple');
      assert.equal(sent().length, count + 1);
      assert.equal(state.scheme, 'safe');

      await menu(bridge, controller, 'appearance:DARK');
      assert.equal(sent().length, count + 2);
      assert.equal(doc.documentElement.hasAttribute('data-theme'), false);

      await menu(bridge, controller, 'appearance:dark');
      assert.equal(sent().at(-1).theme, 'dark');
      assert.equal(doc.documentElement.getAttribute('data-theme'), 'dark');
      assert.equal(storage.getItem('ach.theme'), 'dark');

      await menu(bridge, controller, 'colour-scheme:red-green');
      assert.equal(sent().at(-1).scheme, 'red-green');
      assert.equal(storage.getItem('ach.scheme'), 'red-green');
      assert.equal(doc.body.dataset.scheme, 'red-green');

      await menu(bridge, controller, 'toggle-legacy-weighted');
      assert.equal(sent().at(-1).legacyWeighted, true);
      assert.equal(storage.getItem('ach.legacyWeighted'), 'true');

      await menu(bridge, controller, 'show-details');
      assert.equal(sent().at(-1).showDetails, true);
      assert.equal(storage.getItem('ach.showDetails'), 'true');
      assert.ok(doc.querySelector('[data-key="ev-date:0"]'));
      await menu(bridge, controller, 'show-details');
      assert.equal(sent().at(-1).showDetails, false);
      assert.equal(storage.getItem('ach.showDetails'), 'false');
      assert.equal(doc.querySelector('[data-key="ev-date:0"]'), null);
    },
  );

  await t.test('Show Evidence Details is read from storage: only "true" shows them', async () => {
    for (const [stored, shown] of [
      [null, false],
      ['true', true],
      ['TRUE', false],
      ['1', false],
      ['false', false],
    ]) {
      const storage = new MemoryStorage(stored === null ? {} : { 'ach.showDetails': stored });
      const { bridge, doc, state } = await start({ storage });
      assert.equal(state.showDetails, shown, String(stored));
      assert.equal(bridge.named('set_menu_state').at(-1).showDetails, shown, String(stored));
      assert.equal(doc.querySelector('[data-key="ev-code:0"]') !== null, shown, String(stored));
    }
  });

  await t.test('choosing a sort by a detail shows the details and remembers that', async () => {
    const storage = new MemoryStorage();
    const { doc, bridge, controller, state } = await start({ storage });
    controller.leaveEnterEvidence();
    const select = doc.querySelector('[data-key="sort-select"]');
    // A choice in a list is acted on one turn after its change event.
    const turn = () => new Promise((resolve) => setTimeout(resolve, 0));
    select.value = 'flag';
    select.dispatchEvent(new doc.defaultView.Event('change', { bubbles: true }));
    await turn();
    assert.equal(state.showDetails, false);
    assert.equal(storage.getItem('ach.showDetails'), null);
    const sortBy = doc.querySelector('[data-key="sort-select"]');
    sortBy.value = 'date';
    sortBy.dispatchEvent(new doc.defaultView.Event('change', { bubbles: true }));
    await turn();
    assert.equal(state.sort, 'date');
    assert.equal(state.showDetails, true);
    assert.equal(storage.getItem('ach.showDetails'), 'true');
    assert.equal(bridge.named('set_menu_state').at(-1).showDetails, true);
    assert.ok(doc.querySelector('[data-key="ev-date:1"]'));
  });

  await t.test(
    'preferences are read at start; unknown stored values fall back to the defaults',
    async () => {
      const { bridge, state } = await start({
        storage: new MemoryStorage({
          'ach.scheme': 'blue-yellow',
          'ach.legacyWeighted': 'true',
          'ach.rankHypotheses': 'TRUE',
          'ach.theme': 'light',
        }),
      });
      assert.deepEqual(
        [state.scheme, state.showLegacyWeighted, state.rankHypotheses, state.theme],
        ['blue-yellow', true, false, 'light'],
      );
      assert.equal(bridge.named('set_menu_state')[0].theme, 'light');
      const odd = await start({ storage: new MemoryStorage({ 'ach.scheme': 'purple' }) });
      assert.equal(odd.state.scheme, 'safe');
    },
  );

  await t.test(
    'leaving Enter Evidence mode asks first and sends the menu state again at once',
    async () => {
      const { doc, bridge, controller, state } = await start();
      const count = bridge.named('set_menu_state').length;
      await menu(bridge, controller, 'enter-evidence');
      assert.equal(state.enterEvidence, true);
      assert.equal(bridge.named('set_menu_state').length, count + 1);
      assert.equal(bridge.named('set_menu_state').at(-1).enterEvidence, true);
      doc.querySelector('[data-key="leave-evidence-confirm"]').click();
      assert.equal(state.enterEvidence, false);
      assert.equal(bridge.named('set_menu_state').at(-1).enterEvidence, false);
      // Entering again never asks.
      await menu(bridge, controller, 'enter-evidence');
      assert.equal(state.enterEvidence, true);
      assert.equal(doc.querySelector('dialog.leave-evidence-dialog'), null);
    },
  );
});

test('printing draws every row of a long matrix, also while the print dialog is open', async () => {
  const long = project(
    'Long',
    Array.from({ length: 400 }, (_, e) => row(String(e + 1), ['expected', null])),
  );
  const drawnRows = (doc) => doc.querySelectorAll('table.matrix tbody tr[data-evidence]').length;
  let printed = null;
  const { doc, bridge, controller } = await start({
    layout: true,
    answers: {
      example_project: long,
      print_page: async () => {
        // Scores arriving while the dialog is open render again.
        controller.setCell(0, 0, 'unexpected');
        await controller.settle();
        printed = drawnRows(doc);
        return null;
      },
    },
  });
  await menu(bridge, controller, 'open-example');
  assert.ok(drawnRows(doc) > 0 && drawnRows(doc) < 100);
  await menu(bridge, controller, 'print');
  assert.equal(printed, 400);
  assert.ok(drawnRows(doc) < 100, 'drawn in part again afterwards');
});

test('a command the host does not have fails visibly', async () => {
  const { doc, bridge, controller } = await start();
  for (const id of ['print', 'help', 'open']) {
    await menu(bridge, controller, id);
    assert.match(errorText(doc), /^unknown command `(print_page|show_help|pick_open_path)`$/);
  }
});

test('a failure text with markup is shown as text and never run', async () => {
  const hostile = '<img src=x onerror="window.ran=1">\u202Eevil\u0007';
  const { doc, bridge, controller } = await start({
    answers: { print_page: () => Promise.reject(hostile) },
  });
  await menu(bridge, controller, 'print');
  assert.equal(errorText(doc), hostile);
  assert.equal(doc.querySelector('.error-bar img'), null);
});

test('dispose stops the menu listener and the score timer', async () => {
  const { bridge, controller } = await start({ debounceMs: 5 });
  await controller.settle();
  const scored = bridge.named('score_matrix').length;
  controller.setCell(0, 0, 'expected');
  controller.dispose();
  await new Promise((resolve) => setTimeout(resolve, 20));
  assert.equal(bridge.deliver, null);
  assert.equal(bridge.named('score_matrix').length, scored);
});
