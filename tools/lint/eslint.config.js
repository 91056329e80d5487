// ESLint for the pages' script: every .js file of web/ (ES modules in the
// browser; the service worker in its own scope). scripts/lint-web.sh runs it
// from the top of the tree.
import js from '@eslint/js';
import globals from 'globals';

export default [
  js.configs.recommended,
  {
    files: ['web/**/*.js'],
    languageOptions: {
      ecmaVersion: 2022,
      sourceType: 'module',
      globals: { ...globals.browser },
    },
    linterOptions: { reportUnusedDisableDirectives: 'error' },
    rules: {
      // A caught error the handler does not look at is said by its name.
      'no-unused-vars': ['error', { caughtErrors: 'none' }],
      // File names are checked for control characters on purpose.
      'no-control-regex': 'off',
      'array-callback-return': 'error',
      'consistent-return': 'error',
      'default-case-last': 'error',
      eqeqeq: 'error',
      'no-eval': 'error',
      'no-implicit-coercion': 'error',
      'no-implied-eval': 'error',
      'no-labels': 'error',
      'no-new-func': 'error',
      'no-new-wrappers': 'error',
      'no-return-assign': 'error',
      'no-self-compare': 'error',
      'no-sequences': 'error',
      'no-shadow': 'error',
      'no-template-curly-in-string': 'error',
      'no-throw-literal': 'error',
      'no-unmodified-loop-condition': 'error',
      'no-unreachable-loop': 'error',
      'no-unused-expressions': 'error',
      'no-useless-concat': 'error',
      'no-var': 'error',
      'prefer-const': 'error',
      radix: 'error',
    },
  },
  {
    files: ['web/service_worker.js'],
    languageOptions: { globals: { ...globals.serviceworker } },
  },
];
