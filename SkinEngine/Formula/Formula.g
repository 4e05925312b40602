// The formula language of skins and model files: numbers, curves and surfaces
// written as expressions. The C lexer and parser are generated from this file at
// build time; FormulaParse.cpp copies the tree they build into FormulaTree.h's
// nodes. The token types are fixed by FormulaTokens.tokens: the formula
// builders dispatch on those numbers.
grammar Formula;

options {
  language = C;
  output = AST;
  ASTLabelType = pANTLR3_BASE_TREE;
  tokenVocab = FormulaTokens;
}

tokens {
  PARAM;
  NEGATE;
}

// ---------------------------------------------------------------- parser rules
// Precedence rises downwards; every binary level is a left-associative loop in
// which each operator found becomes the new root.

formula
  : logicalExpression EOF!
  ;

logicalExpression
  : andExpression (OR^ andExpression)*
  ;

andExpression
  : equalityExpression (AND^ equalityExpression)*
  ;

equalityExpression
  : comparisonExpression ((EQUALS | NOTEQUALS)^ comparisonExpression)*
  ;

comparisonExpression
  : additiveExpression ((LTH | LTEQ | GT | GTEQ)^ additiveExpression)*
  ;

additiveExpression
  : multiplicativeExpression ((PLUS | MINUS)^ multiplicativeExpression)*
  ;

multiplicativeExpression
  : powerExpression ((MULT | DIV | MOD)^ powerExpression)*
  ;

powerExpression
  : unaryExpression (POW^ unaryExpression)*
  ;

// The unary operators take a primary expression only: they bind tighter than
// '^' ("-2^2" is (-2)^2) and do not stack ("--x" is an error, "-(-x)" is not).
unaryExpression
  : primaryExpression
  | NOT^ primaryExpression
  | MINUS primaryExpression -> ^(NEGATE primaryExpression)
  ;

primaryExpression
  : '('! logicalExpression ')'!
  | operand
  ;

operand
  : INTEGER
  | FLOAT
  | DATETIME
  | BOOLEAN
  | STRING
  | functionCall
  | parameter
  ;

parameter
  : IDENT -> ^(PARAM IDENT)
  ;

functionCall
  : IDENT^ '('! (logicalExpression (','! logicalExpression)*)? ')'!
  ;

// ----------------------------------------------------------------- lexer rules
// Where two rules match the same text the earlier one wins, so the lower-case
// keywords are never identifiers; the longest match wins otherwise ("order",
// "notes" and "true.x" are identifiers).

OR        : '||' | 'or';
AND       : '&&' | 'and';
EQUALS    : '==' | '=';
NOTEQUALS : '!=' | '<>';
LTH       : '<';
LTEQ      : '<=';
GT        : '>';
GTEQ      : '>=';
PLUS      : '+';
MINUS     : '-';
MULT      : '*';
DIV       : '/';
MOD       : '%';
POW       : '^';
NOT       : '!' | 'not';

// The literal as written, quotes and backslashes included; escapes are checked
// but not decoded. Control characters cannot stand inside a string.
STRING
  : '\'' (EscapeSequence | ~('\u0000'..'\u001f' | '\'' | '\\'))* '\''
  ;

INTEGER   : ('0'..'9')+;
FLOAT     : ('0'..'9')* '.' ('0'..'9')+;

// Anything but '#' between the two '#', line breaks included.
DATETIME  : '#' (~'#')* '#';

BOOLEAN   : 'true' | 'false';
IDENT     : ('a'..'z' | 'A'..'Z' | '_' | '$') ('a'..'z' | 'A'..'Z' | '0'..'9' | '_' | '$' | '.')*;

fragment EscapeSequence
  : '\\' ('n' | 'r' | 't' | '\'' | '\\' | UnicodeEscape)
  ;

fragment UnicodeEscape
  : 'u' HexDigit HexDigit HexDigit HexDigit
  ;

fragment HexDigit
  : '0'..'9' | 'a'..'f' | 'A'..'F'
  ;

WS        : (' ' | '\t' | '\n' | '\r' | '\u000C') { $channel = HIDDEN; };
