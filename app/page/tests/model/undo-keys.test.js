import test from 'node:test';
import assert from 'node:assert/strict';

import { historyKey } from '../../model/undo-keys.js';

test('Control+Z undoes, Control+Shift+Z and Control+Y redo, nothing else does', () => {
  const cases = [
    [{ ctrlKey: true, key: 'z' }, 'undo'],
    [{ ctrlKey: true, shiftKey: true, key: 'Z' }, 'redo'],
    [{ ctrlKey: true, shiftKey: true, key: 'z' }, 'redo'],
    [{ ctrlKey: true, key: 'y' }, 'redo'],
    [{ ctrlKey: true, shiftKey: true, key: 'Y' }, null],
    [{ key: 'z' }, null],
    [{ ctrlKey: true, altKey: true, key: 'z' }, null],
    [{ ctrlKey: true, metaKey: true, key: 'z' }, null],
    [{ ctrlKey: true, key: 'x' }, null],
    [{ ctrlKey: true }, null],
  ];
  for (const [event, expected] of cases)
    assert.equal(historyKey(event), expected, JSON.stringify(event));
});
