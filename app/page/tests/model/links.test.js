import test from 'node:test';
import assert from 'node:assert/strict';

import { isOpenableLink } from '../../model/links.js';

// The same cases the host's own check is tested with: the two must agree, or the button
// would offer links the host refuses.
test('only absolute web and file links can be opened, the scheme in any letter case', () => {
  const cases = [
    ['https://example.org/report?id=7#p2', true],
    ['http://example.org', true],
    ['HTTPS://Example.org/A%20B', true],
    ['Http://example.org/', true],
    ['file:///home/analyst/source.pdf', true],
    ['FILE:///tmp/x', true],
    ['file://localhost/tmp/x', true],
    ['', false],
    ['example.org/report', false],
    ['/home/analyst/source.pdf', false],
    ['report.pdf', false],
    ['javascript:alert(1)', false],
    ['JavaScript:alert(1)', false],
    ['data:text/html,<b>x</b>', false],
    ['mailto:analyst@example.org', false],
    ['ftp://example.org/file', false],
    ['https://example.org/a b', false],
    [' https://example.org/', false],
    ['https://example.org/\n', false],
    ['https:', false],
    ['https:///path', false],
    ['https:example.org', false],
    ['file:relative.pdf', false],
    ['https://example.org/%zz', false],
    ['https://example.org/%4', false],
    ['https://éxample.org/', false],
    [':https://example.org', false],
    ['1http://example.org', false],
    [null, false],
  ];
  for (const [link, opens] of cases)
    assert.equal(isOpenableLink(link), opens, JSON.stringify(link));
});
