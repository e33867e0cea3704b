// Indicators on screen: their own group after the evidence, read as indicators by a screen
// reader, and the panel "What would change the picture?", hidden in Enter Evidence mode.

import test from 'node:test';
import assert from 'node:assert/strict';

import {
  PageState,
  applyProject,
  applyScores,
  applyWatch,
  scoreTicket,
  watchTicket,
} from '../../model/state.js';
import { renderView } from '../../view/view.js';
import { evidenceRecord, mainPage, matrixRecord, projectRecord } from '../fixtures.js';

function project() {
  return projectRecord([
    matrixRecord(
      'Border',
      ['Attack', 'Bluff'],
      [
        evidenceRecord('1', { name: 'Troops', values: ['expected', 'unexpected'] }),
        evidenceRecord('2', { name: 'Hospitals', values: ['veryExpected', null], indicator: true }),
        evidenceRecord('3', { name: 'Leave', values: ['noBearing', 'expected'] }),
      ],
    ),
  ]);
}

const SCORES = {
  absolute: [-4.3, -7.3],
  relative: [0, -3],
  legacy: [0, -1],
  legacyWeighted: [0, -1],
  diagnosticity: [4.8, null, 1.8],
  order: [0, 1],
  disagreement: [false, false],
};

const WATCH = {
  leader: 0,
  indicators: [{ evidence: 1, leader: 0, marginDb: 3.2, changesLeader: false, shifts: [-0.2, 0] }],
  separator: {
    between: [0, 1],
    ratings: ['veryUnexpected', 'veryExpected'],
    credibility: 'high',
    relevance: 'high',
    leader: 1,
    marginDb: 22.6,
  },
  leadDb: 3,
};

function rendered(handlers = {}) {
  const doc = mainPage().document;
  const root = doc.getElementById('app');
  const state = new PageState();
  applyProject(state, null, project());
  state.enterEvidence = false;
  applyScores(state, scoreTicket(state), SCORES);
  const render = () => renderView(root, state, handlers);
  render();
  return { root, state, render };
}

const rowTexts = (body) =>
  [...body.rows].map((tr) => tr.cells[0].getAttribute('aria-label') ?? tr.textContent);

test('indicators have their own group after the evidence and are read as indicators', () => {
  const { root, state, render } = rendered();
  const table = root.querySelector('table.matrix');
  assert.deepEqual(
    [...table.children].map((part) => `${part.localName}.${part.className}`),
    ['thead.', 'tbody.', 'tfoot.', 'tbody.indicators'],
  );
  const [evidence, indicators] = table.tBodies;
  assert.deepEqual(rowTexts(evidence), ['E1 Troops', 'E3 Leave']);
  assert.deepEqual(rowTexts(indicators), ['Indicators to watch', 'E2 Hospitals, indicator']);
  const heading = indicators.rows[0].cells[0];
  assert.deepEqual([heading.scope, heading.colSpan], ['rowgroup', 1 + 2 + 4]);
  // The same cells and controls as evidence, the cell keys by the row's own index.
  const row = indicators.rows[1];
  assert.equal(row.className, 'indicator');
  assert.deepEqual(
    [...row.querySelectorAll('[data-key]')].map((node) => node.dataset.key),
    ['ev-name:1', 'cell:1:0', 'cell:1:1', 'cred:1', 'rel:1', 'flag:1', 'ev-remove:1'],
  );
  // The score rows stay the evidence's: the indicator's diagnosticity is none.
  assert.equal(table.tFoot.rows[0].cells[1].textContent, '0.0 dB');

  state.enterEvidence = true;
  render();
  assert.deepEqual(
    [...root.querySelector('table.matrix').children].map((part) => part.localName),
    ['thead', 'tbody', 'tbody'],
  );
});

test('the panel lists each indicator with a button that marks it seen, and hides in Enter Evidence mode', () => {
  const seen = [];
  const { root, state, render } = rendered({ markSeen: (e) => seen.push(e) });
  const button = root.querySelector('[data-key="watch-btn"]');
  assert.equal(button.textContent, 'What would change the picture?');
  assert.equal(button.getAttribute('aria-pressed'), 'false');
  assert.equal(root.querySelector('aside.watch-panel'), null);

  applyWatch(state, watchTicket(state), WATCH);
  render();
  const panel = root.querySelector('aside.watch-panel');
  assert.equal(panel.getAttribute('aria-label'), 'What would change the picture?');
  assert.equal(panel.previousElementSibling.className, 'db-explanation');
  assert.equal(root.querySelector('[data-key="watch-btn"]').getAttribute('aria-pressed'), 'true');
  assert.deepEqual(
    [...panel.querySelectorAll('.watch-line, .watch-separator')].map((node) => node.textContent),
    [
      'E2 Hospitals If seen: Attack still leads, by 3.2 dB (+0.2 dB). Mark as seen',
      'An item very expected under Bluff and very unexpected under Attack, of high credibility and relevance, would put Bluff ahead by 22.6 dB.',
    ],
  );
  const markSeen = panel.querySelector('[data-key="watch-seen:1"]');
  assert.equal(markSeen.getAttribute('aria-label'), 'Mark E2 as seen');
  markSeen.click();
  assert.deepEqual(seen, [1]);

  state.enterEvidence = true;
  render();
  assert.equal(root.querySelector('aside.watch-panel'), null);
  assert.equal(root.querySelector('[data-key="watch-btn"]').disabled, true);
});

test('without indicators the panel says how to make one, and the table has no group', () => {
  const { root, state, render } = rendered();
  state.project.matrices[0].evidence[1].indicator = false;
  applyWatch(state, watchTicket(state), { ...WATCH, indicators: [] });
  render();
  assert.equal(root.querySelector('table.matrix').tBodies.length, 1);
  assert.equal(
    root.querySelector('aside.watch-panel .watch-line').textContent,
    'No indicators to watch. Mark a row "Watch for this" to see what seeing it would do.',
  );
});
