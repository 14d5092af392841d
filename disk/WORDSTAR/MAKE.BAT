@ECHO OFF
REM Sample data of the TORV2 Drivers Utility: not a real driver.
REM Prepares WordStar for the 25-line and 43-line screens.
ECHO Copy 25 and 43 into the WordStar directory, then run SETMODE.
