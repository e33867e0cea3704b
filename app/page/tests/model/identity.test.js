import test from 'node:test';
import assert from 'node:assert/strict';

import { fillMatrixIdentities, fillProjectIdentities, newIdentity } from '../../model/identity.js';
import { addEvidence, addHypothesis } from '../../model/document.js';
import { PageState, applyProject } from '../../model/state.js';
import { redoEdit, runEdit, undoEdit } from '../../model/edits.js';
import { History } from '../../model/history.js';
import { evidenceRecord, matrixRecord, projectRecord } from '../fixtures.js';

const ids = (records) => records.map((record) => record.id);

function loaded(project) {
  const state = new PageState();
  applyProject(state, null, project);
  const history = new History();
  history.reset(project);
  return { state, history };
}

test('identities are 128 random bits in hexadecimal, never twice', () => {
  const seen = new Set();
  for (let i = 0; i < 2000; i += 1) {
    const id = newIdentity();
    assert.match(id, /^[0-9a-f]{32}$/);
    seen.add(id);
  }
  assert.equal(seen.size, 2000);
});

test('filling gives one to each record without one and to a repeat, and keeps the rest', () => {
  const matrix = matrixRecord(
    'M',
    ['A', 'B', 'C'],
    [
      evidenceRecord('1', { id: 'kept' }),
      evidenceRecord('2', { id: 'kept' }), // a repeat of the row above
      evidenceRecord('3', { id: '' }),
      evidenceRecord('4'),
    ],
  );
  matrix.hypotheses[1].id = 'column';
  assert.equal(fillMatrixIdentities(matrix), true);
  const rows = ids(matrix.evidence);
  assert.equal(rows[0], 'kept');
  assert.equal(new Set(rows).size, 4);
  for (const id of rows.slice(1)) assert.match(id, /^[0-9a-f]{32}$/);
  assert.equal(matrix.hypotheses[1].id, 'column');
  assert.equal(new Set(ids(matrix.hypotheses)).size, 3);

  const before = structuredClone(matrix);
  assert.equal(fillMatrixIdentities(matrix), false);
  assert.deepEqual(matrix, before);

  const project = projectRecord([matrixRecord('X', ['A'], []), matrixRecord('Y', ['B'], [])]);
  assert.equal(fillProjectIdentities(project), true);
  assert.ok(project.matrices.every((m) => typeof m.hypotheses[0].id === 'string'));
});

test('an added row or hypothesis gets a new identity that undo and redo keep', () => {
  const { state, history } = loaded(
    projectRecord([matrixRecord('M', ['A', 'B'], [evidenceRecord('1', { id: 'r1' })])]),
  );
  runEdit(state, history, 'addEvidence');
  runEdit(state, history, 'addHypothesis');
  const matrix = state.project.matrices[0];
  const row = matrix.evidence[1].id;
  const column = matrix.hypotheses[2].id;
  assert.notEqual(row, 'r1');
  undoEdit(state, history);
  undoEdit(state, history);
  assert.equal(matrix.evidence.length, 1);
  redoEdit(state, history);
  redoEdit(state, history);
  assert.equal(matrix.evidence[1].id, row);
  assert.equal(matrix.hypotheses[2].id, column);

  // Two rows added the same way never share one.
  addEvidence(state);
  addHypothesis(state);
  assert.equal(new Set(ids(matrix.evidence)).size, 3);
  assert.equal(new Set(ids(matrix.hypotheses).slice(2)).size, 2);
});

test('a duplicated matrix keeps its identities, and one read without them shares the new ones', () => {
  const identified = matrixRecord('Known', ['A', 'B'], [evidenceRecord('1', { id: 'r1' })]);
  identified.hypotheses.forEach((h, i) => (h.id = `h${i}`));
  const legacy = matrixRecord('Old', ['A', 'B'], [evidenceRecord('1')]);
  const { state, history } = loaded(projectRecord([identified, legacy]));

  runEdit(state, history, 'duplicateMatrix');
  const [source, copy] = state.project.matrices;
  assert.deepEqual(ids(copy.evidence), ['r1']);
  assert.deepEqual(ids(copy.hypotheses), ['h0', 'h1']);

  state.activeMatrix = 2;
  const before = structuredClone(state.project);
  runEdit(state, history, 'duplicateMatrix');
  const [, , old, oldCopy] = state.project.matrices;
  assert.match(old.evidence[0].id, /^[0-9a-f]{32}$/);
  assert.deepEqual(ids(oldCopy.evidence), ids(old.evidence));
  assert.deepEqual(ids(oldCopy.hypotheses), ids(old.hypotheses));
  assert.equal(source.evidence[0].id, 'r1');

  // Undone, the document is as it was read: without the identities the step gave.
  undoEdit(state, history);
  assert.deepEqual(state.project, before);
  assert.equal(Object.hasOwn(state.project.matrices[2].evidence[0], 'id'), false);
});
