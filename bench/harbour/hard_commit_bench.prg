/*
 * The hard-commit phase (H1) of bench/table_bench.cpp run by Harbour's DBFCDX with SET HARDCOMMIT
 * ON: a new table with the three tags of the workload, opened shared, 1,000 appends and then
 * 1,000 locked updates of KW, each followed by a commit. Not part of the build or of CI:
 *
 *   hbmk2 -gtcgi -q bench/harbour/hard_commit_bench.prg -o/tmp/hb_hard_commit_bench && /tmp/hb_hard_commit_bench [DIR]
 *
 * Prints the phase's wall-clock milliseconds, as table_bench prints its H1.
 */

#include "set.ch"

REQUEST DBFCDX

PROCEDURE Main( cDir )

   LOCAL nStart, n, nSeed := 56789

   rddSetDefault( "DBFCDX" )
   cDir := hb_DirSepAdd( iif( Empty( cDir ), hb_DirTemp() + "hb_hard_commit_bench", cDir ) )
   hb_DirCreate( cDir )
   AEval( { "hc.dbf", "hc.fpt", "hc.cdx" }, {| c | hb_vfErase( cDir + c ) } )

   dbCreate( cDir + "hc", { { "NR_PRAC", "C", 5, 0 }, { "OD", "D", 8, 0 }, { "DO", "D", 8, 0 }, ;
      { "KW", "N", 12, 2 }, { "NAZW", "C", 30, 0 }, { "UW", "M", 10, 0 } } )
   USE ( cDir + "hc" ) EXCLUSIVE
   INDEX ON NR_PRAC + DToS( DO ) TAG TAG1
   INDEX ON KW TAG TAG2
   INDEX ON NAZW TAG TAG3
   dbCloseAll()

   Set( _SET_HARDCOMMIT, .T. )
   nStart := hb_MilliSeconds()
   USE ( cDir + "hc" ) SHARED
   FOR n := 1 TO 1000
      dbAppend()
      FIELD->NR_PRAC := Str( n, 5 )
      FIELD->OD := hb_SToD( "20200101" ) + Draw( @nSeed, 2557 )
      FIELD->DO := FIELD->OD + Draw( @nSeed, 31 )
      FIELD->KW := ( Draw( @nSeed, 5500001 ) - 500000 ) / 100
      FIELD->NAZW := Replicate( Chr( 65 + Draw( @nSeed, 26 ) ), 30 )
      IF n % 100 == 0
         FIELD->UW := Replicate( "U", 200 )
      ENDIF
      dbCommit()
      dbUnlock()
   NEXT
   FOR n := 1 TO 1000
      dbGoto( 1 + Draw( @nSeed, 1000 ) )
      IF dbRLock( RecNo() )
         FIELD->KW := ( Draw( @nSeed, 5500001 ) - 500000 ) / 100
         dbCommit()
         dbUnlock()
      ENDIF
   NEXT
   dbCloseAll()
   OutStd( "H1 " + Str( hb_MilliSeconds() - nStart, 9, 1 ) + " ms   (hard commit: 1,000 appends and 1,000 updates, each committed)" + hb_eol() )

   RETURN

/* MINSTD with multiplier 48271, as table_bench draws. */
STATIC FUNCTION Draw( nSeed, nRange )

   nSeed := ( nSeed * 48271 ) % 2147483647

   RETURN nSeed % nRange
