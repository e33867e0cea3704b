// The help page's entry point: follow the stored theme, then fill the page.

import { initTheme } from './view/theme.js';
import { buildHelp } from './view/help.js';

initTheme();
const container = document.getElementById('help');
if (container) buildHelp(container);
