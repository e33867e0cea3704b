// The help page's entry point: follow the stored theme, then fill the page.

import { initTheme } from './theme.js';
import { buildHelp } from './help.js';

initTheme();
const container = document.getElementById('help');
if (container) buildHelp(container);
